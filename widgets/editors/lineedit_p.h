#pragma once

// Private implementation of LineEdit; not part of the library's API.

#include "lineedit.h"

class QHBoxLayout;

class LineEditPrivate
{
public:
    virtual ~LineEditPrivate() = default;

    QHBoxLayout *buttonsLayout = nullptr; // a stretch, then the added buttons
    int progress = 0;
    LineEdit *q_ptr = nullptr;

    // Takes the locale's text direction and keeps the text clear of the buttons.
    void updateMargins();

    Q_DECLARE_PUBLIC(LineEdit)
};
