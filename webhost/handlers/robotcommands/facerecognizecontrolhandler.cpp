#include "facerecognizecontrolhandler.h"
#include "facerecognizecontrolhandler_p.h"

#include "handlerplugin_p.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pagevalues.h"
#include <qtvelkaron/escapedforlog.h>

#include <QDebug>
#include <QImage>

namespace kandril {

void FaceRecognizeControlHandlerPrivate::requestForFace(const QVariantMap &attributes,
    const QString &key, void (PluginInterface::*request)(const long long &))
{
    const auto value = attributes.constFind(key);
    if (value == attributes.constEnd())
        return;
    const std::optional<qint64> id = wholeNumber(*value);
    if (!id) {
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("FaceRecognizeControlHandler: \"%1\" names no face (a whole number "
                              "is needed), refused:")
                   .arg(key)
            << velkaron::debugFormForLog(*value);
        return;
    }
    (plugin->*request)(*id);
}

void FaceRecognizeControlHandlerPrivate::sendFrame()
{
    const QImage frame = plugin->signalGetGeneralFaceFrame();
    const QString image = frame.isNull() ? QStringLiteral("") : pngDataUrl(frame);
    brocker->publish(Message(constants::FACE_GENERAL_FRAME, {{QStringLiteral("image"), image}}));
}

FaceRecognizeControlHandler::FaceRecognizeControlHandler(
    PluginInterface *plugin, MessageQueueBrocker *brocker)
    : FaceRecognizeControlHandler(*new FaceRecognizeControlHandlerPrivate)
{
    Q_D(FaceRecognizeControlHandler);
    d->plugin = plugin;
    d->brocker = brocker;
}

FaceRecognizeControlHandler::FaceRecognizeControlHandler(FaceRecognizeControlHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

FaceRecognizeControlHandler::~FaceRecognizeControlHandler() = default;

QString FaceRecognizeControlHandler::topic() const
{
    return constants::FACE_RECOGNIZE_CONTROL;
}

void FaceRecognizeControlHandler::handle(Message message)
{
    Q_D(FaceRecognizeControlHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("FaceRecognizeControlHandler", message);
    if (!livePlugin(d->plugin, "FaceRecognizeControlHandler"))
        return;
    const QVariantMap attributes = message.attributes();
    if (attributes.contains(QStringLiteral("tracking_auto")))
        emit d->plugin->signalFaceTrackingAuto(
            attributes.value(QStringLiteral("tracking_auto")).toBool());
    if (attributes.contains(QStringLiteral("tracking_face")))
        emit d->plugin->signalFaceTracking(
            attributes.value(QStringLiteral("tracking_face")).toLongLong());
    d->requestForFace(attributes, QStringLiteral("add_face"), &PluginInterface::signalFaceAdd);
    d->requestForFace(attributes, QStringLiteral("del_face"), &PluginInterface::signalFaceDelete);
    if (attributes.contains(QStringLiteral("head_enabled")))
        emit d->plugin->signalHeadEnable(attributes.value(QStringLiteral("head_enabled")).toBool());
    if (attributes.contains(QStringLiteral("face_borders")))
        emit d->plugin->signalFaceBorders(
            attributes.value(QStringLiteral("face_borders")).toBool());
    if (attributes.contains(QStringLiteral("get_general_frame")))
        d->sendFrame();
}

} // namespace kandril
