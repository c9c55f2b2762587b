/*
 * Forwards the page's operator call request to the plugin. handle logs each message, gets the
 * plugin through livePlugin, and emits the operator signal only when the plugin is alive and
 * "call" is present.
 */
#include "operatorcallhandler.h"
#include "operatorcallhandler_p.h"

#include "handlerplugin_p.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"

namespace kandril {

OperatorCallHandler::OperatorCallHandler(PluginInterface *plugin)
    : OperatorCallHandler(*new OperatorCallHandlerPrivate)
{
    Q_D(OperatorCallHandler);
    d->plugin = plugin;
}

OperatorCallHandler::OperatorCallHandler(OperatorCallHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

OperatorCallHandler::~OperatorCallHandler() = default;

QString OperatorCallHandler::topic() const
{
    return constants::OPERATOR_CALL_REQUEST;
}

void OperatorCallHandler::handle(Message message)
{
    Q_D(OperatorCallHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("OperatorCallHandler", message);
    PluginInterface *plugin = livePlugin(d->plugin, "OperatorCallHandler");
    // QVariant::toBool turns the texts "false", "0" and "" into false and any other text into
    // true.
    if (plugin && message.attributes().contains(QStringLiteral("call")))
        emit plugin->signalOperatorCall(
            message.attributes().value(QStringLiteral("call")).toBool());
}

} // namespace kandril
