#pragma once

// Private implementation of EditValue; not part of the library's API.

#include "editvalue.h"

class QLabel;
class QPushButton;

class EditValuePrivate
{
public:
    virtual ~EditValuePrivate() = default;

    QLabel *valueLabel = nullptr;
    QPushButton *downButton = nullptr;
    QPushButton *upButton = nullptr;
    double minimum = 0.0;
    double maximum = 0.0; // 0 means no upper bound
    double value = 0.0;
    double step = 1.0;
    double decimals = 0; // whole number of fraction digits
    QString suffix; // with its leading blank
    EditValue *q_ptr = nullptr;

    void showValue();

    Q_DECLARE_PUBLIC(EditValue)
};
