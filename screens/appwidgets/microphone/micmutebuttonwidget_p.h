#pragma once

// Private implementation of MicMuteButtonWidget; not part of the library's API.

#include "micmutebuttonwidget.h"

class QPushButton;

class MicMuteButtonWidgetPrivate
{
    Q_DECLARE_PUBLIC(MicMuteButtonWidget)

public:
    virtual ~MicMuteButtonWidgetPrivate() = default;

    void toggle();

    QPushButton *button = nullptr;
    bool muted = false;
    // Percent; -1 while unknown.
    int savedLevel = -1;

    MicMuteButtonWidget *q_ptr = nullptr;
};
