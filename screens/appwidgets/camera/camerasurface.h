#pragma once

#include "appframewidgets_export.h"

#include <QAbstractVideoSurface>
#include <QPixmap>
#include <QRect>

#include <memory>

class CameraSurfacePrivate;
class QPainter;
class QWidget;

/*
 * A video surface that keeps the latest frame and paints it into a widget, scaled to fit
 * with its aspect ratio, centred, and mirrored on request. Frames must match the format the
 * surface was started with; one that does not stops the surface with IncorrectFormatError.
 * present() repaints the widget at once.
 */
class APPFRAMEWIDGETS_EXPORT CameraSurface : public QAbstractVideoSurface
{
    Q_OBJECT

public:
    // Paints into `widget` (not owned).
    explicit CameraSurface(QWidget *widget, QObject *parent = nullptr);
    ~CameraSurface() override;

    // RGB24, RGB32, ARGB32, ARGB32 premultiplied, RGB565 and RGB555 without a handle.
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType
        = QAbstractVideoBuffer::NoHandle) const override;

    bool start(const QVideoSurfaceFormat &format) override;
    void stop() override;
    bool present(const QVideoFrame &frame) override;

    // Where the picture is drawn in the widget; null while stopped.
    QRect videoRect() const;
    // Fits the picture into the widget's current size again.
    void updateVideoRect();
    void paint(QPainter *painter);

    // The latest frame, not mirrored; null before the first and after stop().
    QPixmap frame() const;
    // Takes effect from the next paint on.
    void setMirrored(const bool &horizontal, const bool &vertical);

protected:
    CameraSurface(CameraSurfacePrivate &dd, QWidget *widget, QObject *parent);

    std::unique_ptr<CameraSurfacePrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(CameraSurface)
};
