#pragma once

// Private implementation of DialogControls; not part of the library's API.

#include "dialogcontrols.h"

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

    QPushButton *closeButton = nullptr;
    QLabel *rateLabel = nullptr;
    QLabel *volumeLabel = nullptr;
    QLabel *microphoneLabel = nullptr;
    EditValue *rateEditor = nullptr;
    EditValue *volumeEditor = nullptr;
    EditValue *microphoneEditor = nullptr;

    DialogControls *q_ptr = nullptr;
};
