#pragma once

#include "velkaronwidgets_export.h"

#include <QWidget>

#include <memory>

class EditValuePrivate;

/*
 * A number shown between a decrease and an increase arrow, for a touch screen.
 *
 * The minimum (0 by default) is always in force; a maximum of 0 means no upper bound. The
 * bounds clamp at the next setValue, not when they are set. The value starts at 0 and is
 * shown with as many fraction digits as the step needs (1 -> none, 0.1 -> one, 0.01 -> two).
 */
class VELKARONWIDGETS_EXPORT EditValue : public QWidget
{
    Q_OBJECT

public:
    explicit EditValue(QWidget *parent = nullptr);
    EditValue(const double &value, const double &step, QWidget *parent = nullptr);
    ~EditValue() override;

    void setMinimum(const double &minimum);
    void setMaximum(const double &maximum);

    // Clamps to the bounds, enables the arrows that can still move and shows the value;
    // emits nothing.
    void setValue(const double &value);
    double getValue() const;

    void setStep(const double &step);
    double getStep() const;

    // Shown after the number, separated by a blank.
    void setSuffix(const QString &suffix);

public slots:
    // One step up or down; valueChanged follows every press and auto-repeat, also when a
    // bound kept the value where it was.
    void slotUpValue();
    void slotDownValue();

signals:
    void valueChanged(double value);

protected:
    EditValue(EditValuePrivate &dd, QWidget *parent);

    std::unique_ptr<EditValuePrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(EditValue)
};
