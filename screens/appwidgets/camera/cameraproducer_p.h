#pragma once

// Private implementation of CameraProducer; not part of the library's API.

#include "cameraproducer.h"
#include "framearea.h"

#include <QAbstractVideoSurface>
#include <QElapsedTimer>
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
    // Converts and presents the frame of the area's header; false when the header does
    // not describe a frame that fits the mapping.
    bool presentFrame();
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
