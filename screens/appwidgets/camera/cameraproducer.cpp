/*
 * Polls the shared frame area on a timer and turns each new frame into a video frame for the
 * surface. timerEvent calls poll, which refreshes the mapping, reads the stamp and, when it
 * changed, converts the pixels inside a guarded read; present restarts the surface whenever the
 * size or format changes. The watchdog stops the timer and empties the surface after the timeout.
 * start does nothing until an open has succeeded.
 */
#include "cameraproducer.h"
#include "cameraproducer_p.h"

#include <QImage>
#include <QTimerEvent>
#include <QVideoFrame>
#include <QtQml>

#include <climits>
#include <cstring>

namespace {

constexpr quint64 headerSize = FrameArea::headerSize;

// Copies the bytes instead of casting the pointer, so the read makes no alignment or aliasing
// assumption about the mapping.
template<typename T> T readAt(const uchar *area, quint64 offset)
{
    T value;
    std::memcpy(&value, area + offset, sizeof(T));
    return value;
}

} // namespace

void CameraProducerPrivate::poll()
{
    if (!surface || !area.isOpen())
        return;
    // Starts at lastStamp, so a failed refresh or read counts as no new frame below.
    quint64 stamp = lastStamp;
    QImage image;
    // The writer may change the area's size between two polls, and even during one.
    const bool whole = area.refresh() && area.read([&](const uchar *base, quint64 length) {
        // The stamp is read first: an unchanged stamp means the frame was already handled, and its
        // pixels are not copied again.
        stamp = readAt<quint64>(base, 0);
        if (stamp != lastStamp)
            image = convertFrame(base, length);
    });
    // A read spoiled by a shrink is discarded even when the stamp changed; lastStamp stays, so the
    // next poll tries that frame again.
    if (whole && stamp != lastStamp) {
        lastStamp = stamp;
        // A changed stamp with a malformed header still advances lastStamp, so the same bad frame
        // is not converted on every poll, while the timeout keeps running.
        if (!image.isNull()) {
            present(image);
            sinceFrame.start();
            return;
        }
    }
    // A skipped frame is no new frame either.
    if (sinceFrame.elapsed() > noFramesTimeout)
        watchdog();
}

QImage CameraProducerPrivate::convertFrame(const uchar *base, quint64 length)
{
    // Read once: the writer may change the header meanwhile, and what is checked is what is
    // used.
    const qint32 width = readAt<qint32>(base, 8);
    const qint32 height = readAt<qint32>(base, 12);
    // Example: a 640x480 frame needs 16 + 640 * 480 * 3 = 921616 bytes, so an area one byte
    // shorter is refused. The INT_MAX test keeps the row stride width * 3 within an int.
    if (width <= 0 || height <= 0 || quint64(width) * 3 > quint64(INT_MAX)
        || headerSize + quint64(width) * quint64(height) * 3 > length)
        return QImage();

    // This image only points at the mapped pixels; convertToFormat makes the copy that outlives
    // the read.
    const QImage frame(base + headerSize, width, height, width * 3, QImage::Format_RGB888);
    return frame.convertToFormat(QImage::Format_RGB32);
}

void CameraProducerPrivate::present(const QImage &image)
{
    const QVideoFrame::PixelFormat pixelFormat
        = QVideoFrame::pixelFormatFromImageFormat(image.format());
    // Restarting only on a change keeps the surface running across frames of equal size and
    // format.
    if (!surface->isActive() || format.frameSize() != image.size()
        || format.pixelFormat() != pixelFormat) {
        if (surface->isActive())
            surface->stop();
        format = QVideoSurfaceFormat(image.size(), pixelFormat);
        if (surface)
            surface->start(format);
    }
    // Stopping or starting may have made the surface's owner drop it.
    if (surface)
        surface->present(QVideoFrame(image));
}

void CameraProducerPrivate::watchdog()
{
    Q_Q(CameraProducer);
    // stop() kills the timer and sets ProducerStopped; with valid false, start() does nothing
    // until another open() succeeds.
    q->stop();
    errorText = QStringLiteral("No new frames");
    valid = false;
    // An invalid frame never matches the started format, so an active CameraSurface stops itself
    // and drops its image; Camera's next paint then reports the error.
    if (surface)
        surface->present(QVideoFrame());
}

CameraProducer::CameraProducer(QObject *parent)
    : CameraProducer(*new CameraProducerPrivate, parent)
{ }

CameraProducer::CameraProducer(CameraProducerPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    Q_D(CameraProducer);
    d->q_ptr = this;
}

CameraProducer::~CameraProducer()
{
    // An active surface is stopped before the producer goes, which is why Camera deletes the
    // producer while the surface still exists.
    closeSurface();
}

QAbstractVideoSurface *CameraProducer::videoSurface() const
{
    Q_D(const CameraProducer);
    return d->surface;
}

void CameraProducer::setVideoSurface(QAbstractVideoSurface *surface)
{
    Q_D(CameraProducer);
    closeSurface();
    // The new surface stays stopped until the next new frame, which present() starts it with.
    d->surface = surface;
}

bool CameraProducer::isValid() const
{
    Q_D(const CameraProducer);
    return d->valid;
}

QString CameraProducer::errorText() const
{
    Q_D(const CameraProducer);
    return d->errorText;
}

int CameraProducer::state() const
{
    Q_D(const CameraProducer);
    return d->state;
}

void CameraProducer::closeSurface()
{
    Q_D(CameraProducer);
    if (d->surface && d->surface->isActive())
        d->surface->stop();
}

int CameraProducer::registerQmlType()
{
    return qmlRegisterType<CameraProducer>("Velkaron", 1, 0, "Camera");
}

bool CameraProducer::open(const QString &memoryArea)
{
    Q_D(CameraProducer);
    // A successful FrameArea::open clears errorText, so the text always describes the last
    // failure.
    d->valid = d->area.open(memoryArea, &d->errorText);
    return d->valid;
}

void CameraProducer::start()
{
    Q_D(CameraProducer);
    if (!d->valid)
        return;
    if (d->timerId != -1)
        killTimer(d->timerId);
    d->timerId = startTimer(CameraProducerPrivate::pollInterval, Qt::CoarseTimer);
    d->state = ProducerRunning;
    // Zero counts as already seen: a stamp of 0 is never shown, while any other stamp in the area
    // is shown by the first poll.
    d->lastStamp = 0;
    // The timeout counts from start, so an area that never changes ends the poll at the first poll
    // after 1000 ms.
    d->sinceFrame.start();
}

void CameraProducer::stop()
{
    Q_D(CameraProducer);
    // Whatever isValid says: after a failed re-open the poll still reads the old mapping, and
    // the watchdog must be able to end it.
    if (d->timerId == -1)
        return;
    killTimer(d->timerId);
    d->timerId = -1;
    d->state = ProducerStopped;
}

void CameraProducer::timerEvent(QTimerEvent *event)
{
    Q_D(CameraProducer);
    // Timers other than the poll's go to the base class.
    if (event->timerId() != d->timerId) {
        QObject::timerEvent(event);
        return;
    }
    d->poll();
}
