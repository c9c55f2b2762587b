/*
 * Turns the attributes of a drive control message into the plugin's drive signals, one signal for
 * each attribute present, in a fixed order. The private part holds the plugin through a QPointer,
 * so it does not keep the plugin alive. handle logs every message and emits nothing when
 * livePlugin refuses. A drive point is first checked by drivePoint and is dropped with a warning
 * when it is not accepted.
 */
#include "drivecontrolhandler.h"
#include "drivecontrolhandler_p.h"

#include "drivepoint.h"
#include "handlerplugin_p.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include <qtvelkaron/escapedforlog.h>

namespace kandril {

void DriveControlHandlerPrivate::driveToPoint(const QVariant &point)
{
    // An empty result drops only this command; handle goes on with the message's other attributes.
    const std::optional<unsigned short> id = drivePoint(point);
    if (!id) {
        qCWarning(kandril_debug).noquote()
            << "DriveControlHandler: \"drive_point\" names no navigation point (a whole number "
               "from 0 to 65535), not driven:"
            << velkaron::debugFormForLog(point);
        return;
    }
    emit plugin->signalDrivePoint(*id);
}

DriveControlHandler::DriveControlHandler(PluginInterface *plugin)
    : DriveControlHandler(*new DriveControlHandlerPrivate)
{
    Q_D(DriveControlHandler);
    d->plugin = plugin;
}

// q_ptr is set here, so every constructor that passes its own private part links it back.
DriveControlHandler::DriveControlHandler(DriveControlHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

DriveControlHandler::~DriveControlHandler() = default;

QString DriveControlHandler::topic() const
{
    return constants::DRIVE_CONTROL;
}

void DriveControlHandler::handle(Message message)
{
    Q_D(DriveControlHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("DriveControlHandler", message);
    if (!livePlugin(d->plugin, "DriveControlHandler"))
        return;
    const QVariantMap attributes = message.attributes();
    // Presence is what counts: an attribute holding null still emits its signal, with toBool or
    // toInt giving false or 0.
    if (attributes.contains(QStringLiteral("drive_point")))
        d->driveToPoint(attributes.value(QStringLiteral("drive_point")));
    if (attributes.contains(QStringLiteral("drive_pause")))
        emit d->plugin->signalDrivePause(attributes.value(QStringLiteral("drive_pause")).toBool());
    if (attributes.contains(QStringLiteral("drive_mode")))
        emit d->plugin->signalDriveMode(
            DriveMode(attributes.value(QStringLiteral("drive_mode")).toInt()));
    if (attributes.contains(QStringLiteral("drive_charger")))
        emit d->plugin->signalDriveCharger(
            attributes.value(QStringLiteral("drive_charger")).toBool());
}

} // namespace kandril
