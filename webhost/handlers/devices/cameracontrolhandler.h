#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class CameraControlHandlerPrivate;
class MessageQueueBrocker;

/*
 * Serves "camera.control.request" with a hidden camera of its own on the frame area
 * "ImageSharedMemory": carries out each command key present, in this order: "start_camera"
 * (answered {"start_camera": true}, or false with "reason": "NO_OPEN" after the camera's
 * error), "stop_camera" (no answer) and "make_photo": the current picture, mirrored left to
 * right, saved as "photo_<yyyy-MM-dd_hh-mm-ss>.png" in the folder "JS" of the photo folder
 * and answered {"make_photo": true, "file": its path}, or false with "reason": "NO_PIXMAP"
 * (no picture yet, or no longer) or "NO_FILE" (not saved). Answers go out on
 * "camera.control.response", the camera's errors on "camera.control.error" {"error"}.
 *
 * A photo never replaces another: a name that exists already gets "_1", "_2", … A photo that
 * could not be written completely is removed. Made and used on the GUI thread.
 */
class KANDRIL_EXPORT CameraControlHandler : public MessageHandler, public QObject
{
public:
    CameraControlHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~CameraControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    CameraControlHandler(
        CameraControlHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<CameraControlHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(CameraControlHandler)
};

} // namespace kandril
