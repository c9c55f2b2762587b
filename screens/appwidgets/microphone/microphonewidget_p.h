#pragma once

// Private implementation of MicrophoneWidget; not part of the library's API.

#include "microphonewidget.h"
#include "taptracker.h"

#include <QPixmap>
#include <QVector>

class QPropertyAnimation;
class QTimer;

class MicrophoneWidgetPrivate
{
    Q_DECLARE_PUBLIC(MicrophoneWidget)

public:
    virtual ~MicrophoneWidgetPrivate() = default;

    QPropertyAnimation *createAnimation(const QByteArray &property, int duration);
    // Stops every animation and every dot still waiting for its start.
    void stopAll();
    // The dots of a hearing or searching state, one after another.
    void startDots(MicrophoneWidget::MicState dotState);
    // The dots' ranges for the current width.
    void setDotRanges();
    const QPixmap &frame() const;

    static constexpr int frameCount = 11;
    static constexpr int frameDuration = 1000;
    static constexpr int dotDuration = 2000;
    static constexpr int dotDelay = 150;
    static constexpr int dotSize = 20;

    MicrophoneWidget::MicState state = MicrophoneWidget::MicIdle;
    int number = 0;
    int pos1 = 0;
    int pos2 = 0;
    int pos3 = 0;
    velkaron::TapTracker tap;

    QVector<QPixmap> frames;
    QPropertyAnimation *frameAnimation = nullptr;
    QPropertyAnimation *dotAnimations[3] = {};
    // Start the second and the third dot.
    QTimer *dotStarts[2] = {};

    MicrophoneWidget *q_ptr = nullptr;
};
