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
#include <cstring>
#include <utility>

namespace kandril {

namespace {

// The share of maximumLoadedPngBytes a frame scaled from its estimate aims at: the estimate
// comes from a sample, and the frame's rows differ.
constexpr double estimateAim = 0.85;

// The frame with its sides scaled by that factor, at least a pixel each.
QImage scaledBy(const QImage &frame, double scale)
{
    return frame.scaled(qMax(1, int(frame.width() * scale)), qMax(1, int(frame.height() * scale)),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The most bytes the frame's PNG could take: every pixel stored, a filter byte a row.
qint64 storedPngBytes(const QImage &frame)
{
    const int channelBytes = frame.depth() > 32 ? 2 : 1;
    const int channels = frame.hasAlphaChannel() ? 4 : 3;
    return qint64(frame.height()) * (qint64(frame.width()) * channels * channelBytes + 1);
}

} // namespace

FaceRecognizeControlHandlerPrivate::~FaceRecognizeControlHandlerPrivate() = default;

// From eight bands spread from the frame's top to its bottom, an eighth of its rows in all, for
// an eighth of the time writing it takes.
qint64 FaceRecognizeControlHandlerPrivate::estimatedPngBytes(const QImage &frame)
{
    constexpr int bands = 8;
    const int bandRows = qMax(1, frame.height() / (8 * bands));
    if (bands * bandRows >= frame.height())
        return qMax<qint64>(1, pngSize(frame, pngQuality));
    QImage sample(frame.width(), bands * bandRows, frame.format());
    if (sample.isNull())
        return storedPngBytes(frame);
    sample.setColorTable(frame.colorTable());
    const int rowBytes = qMin(frame.bytesPerLine(), sample.bytesPerLine());
    for (int band = 0; band < bands; ++band) {
        const int top = int(qint64(frame.height() - bandRows) * band / (bands - 1));
        for (int row = 0; row < bandRows; ++row)
            std::memcpy(sample.scanLine(band * bandRows + row), frame.constScanLine(top + row),
                size_t(rowBytes));
    }
    // Multiplied before it is divided: a sample of a few bytes a row does not come to zero.
    return qMax<qint64>(1, pngSize(sample, pngQuality) * frame.height() / sample.height());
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
    // The job holds its own reference to the frame, which no one changes: a picture the host
    // changes afterwards is detached from it first.
    frames.run([frame](const HandlerJobs::Sign &gone) { return frameDataUrl(frame, gone); },
        [this](const QString &image) {
            made = image;
            nextReply.start();
        });
}

QImage FaceRecognizeControlHandlerPrivate::firstFit(QImage frame, const HandlerJobs::Sign &gone)
{
    // A frame of more pixels than a page's picture may have is brought down to those first,
    // and one whose PNG would not fit to what its sample says it would take: the first PNG
    // written is mostly the one sent, where writing a 4K camera's frame whole, to find it too
    // large, took longer than all the rest.
    const double pixels = double(frame.width()) * double(frame.height());
    if (pixels > double(maximumPicturePixels))
        frame = scaledBy(frame, std::sqrt(double(maximumPicturePixels) / pixels));
    if (gone)
        return QImage();
    if (storedPngBytes(frame) > maximumLoadedPngBytes) {
        const qint64 estimate = estimatedPngBytes(frame);
        if (gone)
            return QImage();
        if (estimate > maximumLoadedPngBytes)
            frame = scaledBy(
                frame, std::sqrt(estimateAim * double(maximumLoadedPngBytes) / double(estimate)));
    }
    return frame;
}

QString FaceRecognizeControlHandlerPrivate::frameDataUrl(
    QImage frame, const HandlerJobs::Sign &gone)
{
    frame = firstFit(std::move(frame), gone);
    if (frame.isNull())
        return QString();
    for (;;) {
        if (gone)
            return QString();
        qint64 pngBytes = 0;
        const QString url = pngDataUrl(frame, pngQuality, maximumLoadedPngBytes, &pngBytes);
        if (!url.isNull())
            return url;
        if (gone)
            return QString();
        // A PNG's bytes go about with its pixels: sides scaled by nine tenths of the root of
        // the ratio mostly fit at the next try.
        frame = scaledBy(frame, 0.9 * std::sqrt(double(maximumLoadedPngBytes) / double(pngBytes)));
    }
}

void FaceRecognizeControlHandlerPrivate::answerWaiting()
{
    const QString image = made;
    if (--waiting == 0)
        made.clear();
    const QPointer<QObject> alive(frames.context());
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
