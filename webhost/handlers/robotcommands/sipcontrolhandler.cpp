/*
 * Turns telephony commands into the plugin's SIP signals. handle reads the three parameters once,
 * then checks each command key in a fixed order through accepts, which refuses a command whose
 * listed parameters hold a control character. Commands that play a file also pass through
 * soundFile, which resolves the name and vets it with homeFileToRead. Each command is judged on
 * its own, so one refusal leaves the rest running, and a message with several keys emits several
 * signals, in the order of the checks.
 */
#include "sipcontrolhandler.h"
#include "sipcontrolhandler_p.h"

#include "handlerplugin_p.h"
#include "homefiles.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include <qtvelkaron/locations.h>
#include <qtvelkaron/velkaronhelpers.h>

namespace kandril {

// Only the key's presence is checked, not its value. A missing parameter reads as empty and
// passes. For example, {"call_start": 1, "phone_number": "12\n3"} is refused and logged.
bool SIPControlHandlerPrivate::accepts(
    const QVariantMap &attributes, const char *command, const QStringList &consoleParameters)
{
    if (!attributes.contains(QLatin1String(command)))
        return false;
    // Parameters are checked in list order, and the warning names only the first offending one.
    for (const QString &parameter : consoleParameters) {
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

// A name starting with '/' is used as it stands; "beep.wav" becomes the music folder's path
// followed by "/sip/beep.wav". An empty name gives the "sip" folder itself, which is left to
// homeFileToRead.
QString SIPControlHandlerPrivate::soundFile(const QString &name, const char *command)
{
    const QString named = name.startsWith(QLatin1Char('/'))
        ? name
        : Locations::path(Locations::Music) + QStringLiteral("/sip/") + name;
    QString refusal;
    const QString path = homeFileToRead(named, &refusal);
    // An empty path means refused; the refusal text filled in by homeFileToRead completes the
    // warning.
    if (path.isEmpty()) {
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("SIPControlHandler: \"%1\" refused, its file %2")
                   .arg(QLatin1String(command), refusal);
    }
    return path;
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
    PluginInterface *plugin = livePlugin(d->plugin, "SIPControlHandler");
    if (!plugin)
        return;
    const QVariantMap attributes = message.attributes();
    const QString number = QStringLiteral("phone_number");
    const QString file = QStringLiteral("file_path");
    const QString phoneNumber = attributes.value(number).toString();
    const QString filePath = attributes.value(file).toString();
    const QString text = attributes.value(QStringLiteral("text")).toString();

    // Every check below runs even after an earlier command was refused or emitted.
    if (d->accepts(attributes, "call_start", {number}))
        emit plugin->signalSipCall(phoneNumber);
    // Both the file and the number reach the console, so both are checked.
    if (d->accepts(attributes, "call_with_file_start", {file, number})) {
        const QString path = d->soundFile(filePath, "call_with_file_start");
        if (!path.isEmpty())
            emit plugin->signalSipCallWithWav(phoneNumber, path);
    }
    if (d->accepts(attributes, "call_with_text_start", {number}))
        emit plugin->signalSipCallWithText(phoneNumber, text);
    if (d->accepts(attributes, "play_file", {file})) {
        const QString path = d->soundFile(filePath, "play_file");
        if (!path.isEmpty())
            emit plugin->signalSipPlayWav(path);
    }
    // With no console parameters listed, only the key is checked; the text is never checked for
    // control characters.
    if (d->accepts(attributes, "play_text"))
        emit plugin->signalSipPlayText(text);
    if (d->accepts(attributes, "call_stop"))
        emit plugin->signalSipHangup();
}

} // namespace kandril
