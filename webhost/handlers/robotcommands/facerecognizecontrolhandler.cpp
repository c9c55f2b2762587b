#include "facerecognizecontrolhandler.h"
#include "facerecognizecontrolhandler_p.h"

#include "handlerplugin_p.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pagepicture.h"
#include "pagevalues.h"
#include <qtvelkaron/escapedforlog.h>

#include <QDebug>

#include <cmath>

namespace kandril {

namespace {

// Qt's PNG quality of the frames: zlib's level 4, as for the pictures a page loads. A camera's
// picture, noisy as it is, then takes a little fewer bytes than its pixels; stored
// uncompressed it would take them all, and every byte goes through JSON on the GUI thread.
constexpr int framePngQuality = 50;

} // namespace

FaceRecognizeControlHandlerPrivate::~FaceRecognizeControlHandlerPrivate()
{
    // The frame being made posts its reply to the context, which drops it when it goes after.
    frames.waitForDone();
}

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
    if (waiting > 0) {
        ++waiting;
        return;
    }
    const QImage frame = plugin->signalGetGeneralFaceFrame();
    if (frame.isNull()) {
        brocker->publish(Message(
            constants::FACE_GENERAL_FRAME, {{QStringLiteral("image"), QStringLiteral("")}}));
        return;
    }
    waiting = 1;
    frames.start([this, frame, context = &replies] {
        const QString image = frameDataUrl(frame);
        QMetaObject::invokeMethod(
            context,
            [this, image] {
                made = image;
                answerWaiting();
            },
            Qt::QueuedConnection);
    });
}

QString FaceRecognizeControlHandlerPrivate::frameDataUrl(QImage frame)
{
    for (;;) {
        qint64 pngBytes = 0;
        const QString url = pngDataUrl(frame, framePngQuality, maximumLoadedPngBytes, &pngBytes);
        if (!url.isNull())
            return url;
        // A PNG's bytes go about with its pixels: sides scaled by nine tenths of the root of
        // the ratio mostly fit at the next try.
        const double scale = 0.9 * std::sqrt(double(maximumLoadedPngBytes) / double(pngBytes));
        frame = frame.scaled(qMax(1, int(frame.width() * scale)),
            qMax(1, int(frame.height() * scale)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

void FaceRecognizeControlHandlerPrivate::answerWaiting()
{
    const QString image = made;
    if (--waiting == 0)
        made.clear();
    const QPointer<QObject> alive(&replies);
    brocker->publish(Message(constants::FACE_GENERAL_FRAME, {{QStringLiteral("image"), image}}));
    // A reply's JSON trip holds the GUI thread: one at a time, with the page's other requests
    // and the thread's timers served between them. A request made while this one went out may
    // have begun the next frame.
    if (alive && !made.isNull())
        nextReply.start();
}

FaceRecognizeControlHandler::FaceRecognizeControlHandler(
    PluginInterface *plugin, MessageQueueBrocker *brocker)
    : FaceRecognizeControlHandler(*new FaceRecognizeControlHandlerPrivate)
{
    Q_D(FaceRecognizeControlHandler);
    d->plugin = plugin;
    d->brocker = brocker;
    d->frames.setMaxThreadCount(1);
    d->nextReply.setSingleShot(true);
    d->nextReply.setInterval(0);
    QObject::connect(&d->nextReply, &QTimer::timeout, [d] { d->answerWaiting(); });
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
