/*
 * Records surface calls: the format of each start in order, a count of stops, a count of invalid
 * frames, and a copy of each valid frame's image.
 */
#include "recordingsurface.h"

namespace velkaron::test {

QList<QVideoFrame::PixelFormat> RecordingSurface::supportedPixelFormats(
    QAbstractVideoBuffer::HandleType handleType) const
{
    // Only frames in plain memory are offered formats, since present needs to map them and read
    // their bits.
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return {QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_RGB24};
}

bool RecordingSurface::start(const QVideoSurfaceFormat &format)
{
    starts.append(format);
    return QAbstractVideoSurface::start(format);
}

void RecordingSurface::stop()
{
    ++stops;
    QAbstractVideoSurface::stop();
}

bool RecordingSurface::present(const QVideoFrame &frame)
{
    if (!frame.isValid()) {
        ++emptyFrames;
        return false;
    }
    QVideoFrame copy(frame);
    if (!copy.map(QAbstractVideoBuffer::ReadOnly))
        return false;
    const QImage image(copy.bits(), copy.width(), copy.height(), copy.bytesPerLine(),
        QVideoFrame::imageFormatFromPixelFormat(copy.pixelFormat()));
    // The image wraps the mapped bits, which are no longer valid after unmap, so only a deep copy
    // can be kept.
    frames.append(image.copy());
    copy.unmap();
    return true;
}

} // namespace velkaron::test
