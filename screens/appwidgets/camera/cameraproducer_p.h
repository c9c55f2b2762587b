#pragma once

// Private implementation of CameraProducer; not part of the library's API.

#include "cameraproducer.h"
#include "framearea.h"

#include <QAbstractVideoSurface>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QVideoSurfaceFormat>

class CameraProducerPrivate
{
    Q_DECLARE_PUBLIC(CameraProducer)

public:
    virtual ~CameraProducerPrivate() = default;

    // One poll: a new, well-formed frame is presented; without one for longer than
    // noFramesTimeout the watchdog ends the poll.
    void poll();
    // The frame of the header at `base`, converted to RGB32 (the one copy of its pixels);
    // null when the header names no frame that fits `length` bytes.
    static QImage convertFrame(const uchar *base, quint64 length);
    // Starts the surface anew for another size or format, then hands it the image.
    void present(const QImage &image);
    void watchdog();

    static constexpr int pollInterval = 40;
    // Longer without a new frame ends the poll.
    qint64 noFramesTimeout = 1000;

    QPointer<QAbstractVideoSurface> surface;
    // Last started on the surface.
    QVideoSurfaceFormat format;
    int timerId = -1;
    bool valid = false;
    int state = CameraProducer::ProducerIdle;
    QString errorText;
    quint64 lastStamp = 0;
    // Since the last new frame (or start).
    QElapsedTimer sinceFrame;
    FrameArea area;

    CameraProducer *q_ptr = nullptr;
};
