#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>
#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class DriveControlHandlerPrivate;

/*
 * "system.drive.control": the page's drive commands become the plugin's drive requests, each
 * attribute a command of its own, in this order: "drive_point" (the navigation point to drive
 * to), "drive_pause", "drive_mode" (0 manual, 1 automatic), "drive_charger". Nothing is
 * replied.
 *
 * The robot never drives to a point the page did not name: a "drive_point" that is not a whole
 * number from 0 to 65535 refuses that command with a warning, while the message's other
 * commands still run. The plugin is not owned; once it is destroyed, messages are only logged.
 */
class KANDRIL_EXPORT DriveControlHandler : public MessageHandler, public QObject
{
public:
    explicit DriveControlHandler(PluginInterface *plugin);
    ~DriveControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit DriveControlHandler(DriveControlHandlerPrivate &dd);

    std::unique_ptr<DriveControlHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(DriveControlHandler)
};

} // namespace kandril
