/*
 * Receives QVideoFrames and paints them into the widget it was given. start() takes the format and
 * fits the target rectangle, present() wraps each frame's pixels in an image without copying and
 * repaints, paint() draws that image with optional mirroring, and stop() drops both. The widget is
 * held through a QPointer, so each step checks that it still exists.
 */
#include "camerasurface.h"
#include "camerasurface_p.h"

#include <QPainter>
#include <QVideoSurfaceFormat>

CameraSurface::CameraSurface(QWidget *widget, QObject *parent)
    : CameraSurface(*new CameraSurfacePrivate, widget, parent)
{ }

CameraSurface::CameraSurface(CameraSurfacePrivate &dd, QWidget *widget, QObject *parent)
    : QAbstractVideoSurface(parent)
    , d_ptr(&dd)
{
    Q_D(CameraSurface);
    d->q_ptr = this;
    d->widget = widget;
}

CameraSurface::~CameraSurface() = default;

QList<QVideoFrame::PixelFormat> CameraSurface::supportedPixelFormats(
    QAbstractVideoBuffer::HandleType handleType) const
{
    // Only plain memory frames are accepted; handle-based buffers get an empty list.
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_RGB24, QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32,
        QVideoFrame::Format_ARGB32_Premultiplied, QVideoFrame::Format_RGB565,
        QVideoFrame::Format_RGB555};
}

bool CameraSurface::start(const QVideoSurfaceFormat &format)
{
    Q_D(CameraSurface);
    const QImage::Format imageFormat
        = QVideoFrame::imageFormatFromPixelFormat(format.pixelFormat());
    const QSize size = format.frameSize();
    // A format QImage cannot show, or an empty size, is refused without starting, and the surface
    // stays inactive.
    if (imageFormat == QImage::Format_Invalid || size.isEmpty())
        return false;

    d->imageFormat = imageFormat;
    d->frameSize = size;
    d->sourceRect = format.viewport();
    // The base class's start makes isActive true, which updateVideoRect below needs to compute a
    // rectangle.
    QAbstractVideoSurface::start(format);
    if (d->widget)
        d->widget->updateGeometry();
    updateVideoRect();
    return true;
}

void CameraSurface::stop()
{
    Q_D(CameraSurface);
    // The image is dropped before the frame whose pixels it reads.
    d->image = QImage();
    d->currentFrame = QVideoFrame();
    d->targetRect = QRect();
    QAbstractVideoSurface::stop();
    if (d->widget)
        d->widget->update();
}

bool CameraSurface::present(const QVideoFrame &frame)
{
    Q_D(CameraSurface);
    if (!isActive()) {
        setError(StoppedError);
        return false;
    }
    // Example: a surface started at 640x480 that is given an 800x600 frame stops here; the
    // producer avoids this by restarting the surface with the new size before presenting.
    if (surfaceFormat().pixelFormat() != frame.pixelFormat()
        || surfaceFormat().frameSize() != frame.size()) {
        setError(IncorrectFormatError);
        stop();
        return false;
    }

    // Cleared before the frame is replaced, so the image never points into a frame that was let
    // go.
    d->image = QImage();
    d->currentFrame = frame;
    // A frame that cannot be mapped leaves the image null, so paint draws nothing for it.
    if (d->currentFrame.map(QAbstractVideoBuffer::ReadOnly)) {
        d->image = QImage(d->currentFrame.bits(), d->currentFrame.width(), d->currentFrame.height(),
            d->currentFrame.bytesPerLine(), d->imageFormat);
        d->currentFrame.unmap();
    }
    // repaint, rather than update, paints before present returns, limited to the picture's
    // rectangle.
    if (d->widget)
        d->widget->repaint(d->targetRect);
    return true;
}

QRect CameraSurface::videoRect() const
{
    Q_D(const CameraSurface);
    return d->targetRect;
}

void CameraSurface::updateVideoRect()
{
    Q_D(CameraSurface);
    if (!isActive() || !d->widget) {
        d->targetRect = QRect();
        return;
    }
    // Example: a 640x480 frame in a 1000x600 widget scales to 800x600 and is centred from x 100 to
    // 899.
    QSize size = surfaceFormat().sizeHint();
    size.scale(d->widget->size(), Qt::KeepAspectRatio);
    d->targetRect = QRect(QPoint(0, 0), size);
    d->targetRect.moveCenter(d->widget->rect().center());
}

void CameraSurface::paint(QPainter *painter)
{
    Q_D(CameraSurface);
    if (!d->widget)
        return;
    painter->save();
    // Mirroring flips the whole widget about its middle; because targetRect is centred, the
    // picture stays where it is.
    if (d->mirroredHorizontally) {
        painter->scale(-1, 1);
        painter->translate(-d->widget->width(), 0);
    }
    if (d->mirroredVertically) {
        painter->scale(1, -1);
        painter->translate(0, -d->widget->height());
    }
    // sourceRect is the format's viewport, so only that part of the frame is drawn, stretched into
    // targetRect.
    painter->drawImage(d->targetRect, d->image, d->sourceRect);
    painter->restore();
}

QPixmap CameraSurface::frame() const
{
    Q_D(const CameraSurface);
    // Converted on each call, so the caller's pixmap does not change with later frames.
    return QPixmap::fromImage(d->image);
}

void CameraSurface::setMirrored(const bool &horizontal, const bool &vertical)
{
    Q_D(CameraSurface);
    d->mirroredHorizontally = horizontal;
    d->mirroredVertically = vertical;
}
