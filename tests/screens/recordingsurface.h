#pragma once

// A video surface that records what it is asked to do, for the camera producer's tests.

#include <QAbstractVideoSurface>
#include <QImage>
#include <QList>
#include <QVideoSurfaceFormat>

namespace velkaron::test {

class RecordingSurface : public QAbstractVideoSurface
{
    Q_OBJECT

public:
    using QAbstractVideoSurface::QAbstractVideoSurface;

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType
        = QAbstractVideoBuffer::NoHandle) const override;
    bool start(const QVideoSurfaceFormat &format) override;
    void stop() override;
    bool present(const QVideoFrame &frame) override;

    // Every start, in order.
    QList<QVideoSurfaceFormat> starts;
    int stops = 0;
    // The images of the valid frames presented, copied.
    QList<QImage> frames;
    // Empty (invalid) frames presented.
    int emptyFrames = 0;
};

} // namespace velkaron::test
