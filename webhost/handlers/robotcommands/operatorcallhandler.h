#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class OperatorCallHandlerPrivate;

/*
 * "operator.call.request": "call" true starts a call to the remote operator, false ends it,
 * through the plugin's operator request. Nothing is replied here: the host reports the call's
 * outcome through Kandril::operatorResponse. The plugin is not owned; once it is destroyed,
 * messages are only logged.
 */
class KANDRIL_EXPORT OperatorCallHandler : public MessageHandler
{
public:
    explicit OperatorCallHandler(PluginInterface *plugin);
    ~OperatorCallHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit OperatorCallHandler(OperatorCallHandlerPrivate &dd);

    std::unique_ptr<OperatorCallHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(OperatorCallHandler)
};

} // namespace kandril
