#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;
class ScriptControlHandlerPrivate;

/*
 * "system.scripts.control": "start" names a behaviour script to start through the plugin, and
 * every "start" is answered on "system.scripts.start.result" with the script's property list
 * ("result", empty when it did not start); then "stop" cancels the running script.
 *
 * A script is a name, not a path: one that is absolute or holds a ".." component, a backslash
 * or a control character is not sent to the host (a warning says why) and gets an empty
 * "result". The plugin is not owned; once it is destroyed, messages are only logged.
 */
class KANDRIL_EXPORT ScriptControlHandler : public MessageHandler
{
public:
    ScriptControlHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~ScriptControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit ScriptControlHandler(ScriptControlHandlerPrivate &dd);

    std::unique_ptr<ScriptControlHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ScriptControlHandler)
};

} // namespace kandril
