#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class LanguageHandlerPrivate;

/*
 * "system.language.set": "language" names the language the robot switches to, passed to the
 * plugin's language request as text. Nothing is replied. The plugin is not owned; once it is
 * destroyed, messages are only logged.
 */
class KANDRIL_EXPORT LanguageHandler : public MessageHandler
{
public:
    explicit LanguageHandler(PluginInterface *plugin);
    ~LanguageHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit LanguageHandler(LanguageHandlerPrivate &dd);

    std::unique_ptr<LanguageHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(LanguageHandler)
};

} // namespace kandril
