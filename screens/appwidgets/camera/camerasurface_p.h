#pragma once

// Private implementation of CameraSurface; not part of the library's API.

#include "camerasurface.h"

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QWidget>

class CameraSurfacePrivate
{
    Q_DECLARE_PUBLIC(CameraSurface)

public:
    virtual ~CameraSurfacePrivate() = default;

    QPointer<QWidget> widget;
    QImage::Format imageFormat = QImage::Format_Invalid;
    QSize frameSize;
    QRect sourceRect;
    QRect targetRect;
    // The image reads the frame's pixels in place: the frame is kept as long as the image.
    QVideoFrame currentFrame;
    QImage image;
    bool mirroredHorizontally = false;
    bool mirroredVertically = false;

    CameraSurface *q_ptr = nullptr;
};
