#pragma once

// Private implementation of FaceButtonWidget; not part of the library's API.

#include "facebuttonwidget.h"
#include "taptracker.h"

class QPropertyAnimation;

class FaceButtonWidgetPrivate
{
    Q_DECLARE_PUBLIC(FaceButtonWidget)

public:
    virtual ~FaceButtonWidgetPrivate() = default;

    // The state a click leads to, after logging the state it leaves.
    void onClicked();
    void setState(FaceButtonWidget::FaceState newState, bool spin);

    static constexpr int arcSpan = 45;

    int radius = 35;
    int angle = 0;
    FaceButtonWidget::FaceState state = FaceButtonWidget::IDLE;
    velkaron::TapTracker tap;
    QPropertyAnimation *arcAnimation = nullptr;

    FaceButtonWidget *q_ptr = nullptr;
};
