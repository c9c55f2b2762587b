#pragma once

// Private implementation of DialogControls; not part of the library's API.

#include "dialogcontrols.h"

#include <QRect>

class EditValue;
class QLabel;
class QPushButton;

class DialogControlsPrivate
{
    Q_DECLARE_PUBLIC(DialogControls)

public:
    virtual ~DialogControlsPrivate() = default;

    // A row's editor, its bounds set before its value, so that both arrows are right.
    EditValue *createEditor(double minimum, double maximum, double step);
    void retranslate();
    // The parent's rectangle on the screen, or the screen's available area without a parent.
    QRect placementArea() const;
    void fitAndCentre();

    QPushButton *closeButton = nullptr;
    QLabel *rateLabel = nullptr;
    QLabel *volumeLabel = nullptr;
    QLabel *microphoneLabel = nullptr;
    EditValue *rateEditor = nullptr;
    EditValue *volumeEditor = nullptr;
    EditValue *microphoneEditor = nullptr;

    DialogControls *q_ptr = nullptr;
};
