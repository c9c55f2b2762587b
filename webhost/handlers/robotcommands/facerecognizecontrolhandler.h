#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;
class FaceRecognizeControlHandlerPrivate;

/*
 * "face.recognize.control": the page steers the robot's face recognition through the
 * plugin's face requests, each attribute a command of its own, carried out in this order:
 * "tracking_auto", "tracking_face", "add_face", "del_face", "head_enabled", "face_borders",
 * "get_general_frame". The last one is answered on "face.general.frame" with the main
 * person's camera picture as a PNG data URL, or an empty "image" when the host has none.
 *
 * The picture is taken from the host at once and written as a compressed PNG in another
 * thread, so its reply comes later. A picture of more pixels than maximumPicturePixels
 * (pagepicture.h) is scaled down to those before it is written, and one whose PNG would take
 * more than maximumLoadedPngBytes until it fits, judged first from a sample of its rows. One
 * picture is made at a time: a request that comes while it is being made or going out is
 * answered with it too. Each request gets a reply of its own, one reply per turn of the event
 * loop. Deleting the handler waits for nothing: the picture being made is dropped at its
 * next step (handlerjobs.h).
 *
 * The faces to train or delete must be named by a whole number: Qt's conversions would turn
 * anything else into face 0, so another value refuses that command with a warning. The
 * plugin is not owned; once it is destroyed, messages are only logged.
 */
class KANDRIL_EXPORT FaceRecognizeControlHandler : public MessageHandler
{
public:
    FaceRecognizeControlHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~FaceRecognizeControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit FaceRecognizeControlHandler(FaceRecognizeControlHandlerPrivate &dd);

    std::unique_ptr<FaceRecognizeControlHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FaceRecognizeControlHandler)
};

} // namespace kandril
