/*
 * Starts and cancels behaviour scripts through the plugin. handle first starts the named script
 * when "start" is present and publishes the list the plugin returns, then cancels when "stop" is
 * present, so a message holding both starts before it cancels. start vets the name with
 * scriptNameRefusal and, on refusal, returns an empty list without reaching the plugin.
 */
#include "scriptcontrolhandler.h"
#include "scriptcontrolhandler_p.h"

#include "handlerplugin_p.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "scriptname.h"
#include <qtvelkaron/escapedforlog.h>

namespace kandril {

// A non-empty refusal text is the reason; the name is logged escaped so that control characters in
// it cannot break the log line.
QStringList ScriptControlHandlerPrivate::start(PluginInterface *plugin, const QString &name) const
{
    const QString why = scriptNameRefusal(name);
    if (!why.isEmpty()) {
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("ScriptControlHandler: the script name holds %1, not started:")
                   .arg(why)
            << velkaron::escapedForLog(name);
        return {};
    }
    // The signal's return value is taken as the script's property list.
    return plugin->signalScriptStart(name);
}

ScriptControlHandler::ScriptControlHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : ScriptControlHandler(*new ScriptControlHandlerPrivate)
{
    Q_D(ScriptControlHandler);
    d->plugin = plugin;
    d->brocker = brocker;
}

ScriptControlHandler::ScriptControlHandler(ScriptControlHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ScriptControlHandler::~ScriptControlHandler() = default;

QString ScriptControlHandler::topic() const
{
    return constants::SCRIPTS_CONTROL;
}

void ScriptControlHandler::handle(Message message)
{
    Q_D(ScriptControlHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("ScriptControlHandler", message);
    PluginInterface *plugin = livePlugin(d->plugin, "ScriptControlHandler");
    // With the plugin gone, even a "start" gets no reply.
    if (!plugin)
        return;
    const QVariantMap attributes = message.attributes();
    if (attributes.contains(QStringLiteral("start"))) {
        const QStringList result
            = d->start(plugin, attributes.value(QStringLiteral("start")).toString());
        // Published even when the list is empty, so every "start" that reaches here is answered.
        d->brocker->publish(
            Message(constants::SCRIPTS_START_RESULT, {{QStringLiteral("result"), result}}));
    }
    // The start's reply may have reached code that destroyed the plugin.
    if (attributes.contains(QStringLiteral("stop")) && d->plugin)
        emit d->plugin->signalScriptCancel();
}

} // namespace kandril
