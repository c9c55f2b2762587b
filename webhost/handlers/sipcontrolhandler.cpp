/*
 * Turns messages on the SIP control topic into the plugin's SIP signals, one for each command key
 * the message carries. A command runs only when its key is present and none of the parameters it
 * checks holds a control character.
 */
#include "sipcontrolhandler.h"
#include "sipcontrolhandler_p.h"

#include "handlerplugin_p.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include <qtvelkaron/velkaronhelpers.h>

namespace kandril {

bool SIPControlHandlerPrivate::accepts(
    const QVariantMap &attributes, const char *command, const QStringList &consoleParameters)
{
    // Only the key's presence counts, so "call_stop": false still hangs up.
    if (!attributes.contains(QLatin1String(command)))
        return false;
    for (const QString &parameter : consoleParameters) {
        // A missing parameter reads as an empty text and passes. The first offending parameter is
        // logged and refuses this command only.
        if (velkaron::hasControlCharacter(attributes.value(parameter).toString())) {
            qCWarning(kandril_debug).noquote()
                << QStringLiteral("SIPControlHandler: \"%1\" holds a control character, \"%2\" "
                                  "refused")
                       .arg(parameter, QLatin1String(command));
            return false;
        }
    }
    return true;
}

SIPControlHandler::SIPControlHandler(PluginInterface *plugin)
    : SIPControlHandler(*new SIPControlHandlerPrivate)
{
    Q_D(SIPControlHandler);
    d->plugin = plugin;
}

SIPControlHandler::SIPControlHandler(SIPControlHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

SIPControlHandler::~SIPControlHandler() = default;

QString SIPControlHandler::topic() const
{
    return constants::SIP_CONTROL;
}

void SIPControlHandler::handle(Message message)
{
    Q_D(SIPControlHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("SIPControlHandler", message);
    // When livePlugin gives no plugin, the message is dropped.
    PluginInterface *plugin = livePlugin(d->plugin, "SIPControlHandler");
    if (!plugin)
        return;
    const QVariantMap attributes = message.attributes();
    const QString number = QStringLiteral("phone_number");
    const QString file = QStringLiteral("file_path");
    const QString phoneNumber = attributes.value(number).toString();
    const QString filePath = attributes.value(file).toString();
    const QString text = attributes.value(QStringLiteral("text")).toString();

    // Each command is tested on its own, in this order. One message can therefore start a call and
    // hang up, and a refused command does not stop the others.
    if (d->accepts(attributes, "call_start", {number}))
        emit plugin->signalSipCall(phoneNumber);
    if (d->accepts(attributes, "call_with_file_start", {file, number}))
        emit plugin->signalSipCallWithWav(phoneNumber, filePath);
    if (d->accepts(attributes, "call_with_text_start", {number}))
        emit plugin->signalSipCallWithText(phoneNumber, text);
    if (d->accepts(attributes, "play_file", {file}))
        emit plugin->signalSipPlayWav(filePath);
    if (d->accepts(attributes, "play_text"))
        emit plugin->signalSipPlayText(text);
    if (d->accepts(attributes, "call_stop"))
        emit plugin->signalSipHangup();
}

} // namespace kandril
