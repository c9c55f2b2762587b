/*
 * Builds a row of two auto-repeating arrow buttons around a centred label. Each arrow press goes
 * through slotUpValue or slotDownValue, which pass the stepped value to setValue for clamping and
 * then emit the result. The bounds, value, step and display precision live in the private object,
 * and showValue renders them as text.
 */
#include "editvalue.h"
#include "editvalue_p.h"

#include "glyphs.h"
#include "toolkitstylesheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QPushButton *makeArrow(QChar glyph, QWidget *parent)
{
    auto *button = new QPushButton(QString(glyph), parent);
    button->setObjectName(QStringLiteral("btn_pic"));
    // Holding an arrow fires clicked repeatedly, so each repeat is a separate step and emission.
    button->setAutoRepeat(true);
    return button;
}

} // namespace

EditValue::EditValue(QWidget *parent)
    : EditValue(*new EditValuePrivate, parent)
{ }

EditValue::EditValue(const double &value, const double &step, QWidget *parent)
    : EditValue(*new EditValuePrivate, parent)
{
    // The value is shown first with the default step's zero digits. setStep then redraws it with
    // the precision of the given step.
    setValue(value);
    setStep(step);
}

EditValue::EditValue(EditValuePrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(EditValue);
    d->q_ptr = this;

    d->valueLabel = new QLabel(this);
    d->valueLabel->setAlignment(Qt::AlignCenter);
    d->valueLabel->setMinimumWidth(80);
    d->downButton = makeArrow(velkaron::glyph::CaretLeft, this);
    d->upButton = makeArrow(velkaron::glyph::CaretRight, this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    layout->addWidget(d->downButton, 0, Qt::AlignLeft);
    layout->addWidget(d->valueLabel, 1, Qt::AlignCenter);
    layout->addWidget(d->upButton, 0, Qt::AlignRight);
    // Decrease stays on the left in right-to-left locales too.
    setLayoutDirection(Qt::LeftToRight);

    connect(d->upButton, &QPushButton::clicked, this, &EditValue::slotUpValue);
    connect(d->downButton, &QPushButton::clicked, this, &EditValue::slotDownValue);

    velkaron::applyToolkitStyleSheet(this);
    // Runs the clamp once so the arrows start in the right state: with the default minimum 0, the
    // decrease arrow starts disabled.
    setValue(0.0);
}

EditValue::~EditValue() = default;

void EditValue::setMinimum(const double &minimum)
{
    d_func()->minimum = minimum;
}

void EditValue::setMaximum(const double &maximum)
{
    d_func()->maximum = maximum;
}

void EditValue::setValue(const double &value)
{
    Q_D(EditValue);
    d->value = value;
    // Reaching the minimum exactly also disables decrease. With minimum 0, a value of -1 becomes 0
    // and decrease is disabled.
    if (d->minimum >= value) {
        d->value = d->minimum;
        d->downButton->setEnabled(false);
    } else {
        d->downButton->setEnabled(true);
    }
    // A maximum of 0 skips this check entirely. Otherwise this test runs on the already clamped
    // value.
    if (d->maximum != 0.0 && d->value >= d->maximum) {
        d->value = d->maximum;
        d->upButton->setEnabled(false);
    } else {
        d->upButton->setEnabled(true);
    }
    d->showValue();
}

double EditValue::getValue() const
{
    return d_func()->value;
}

void EditValue::setStep(const double &step)
{
    Q_D(EditValue);
    d->step = step;
    // Step 0.5 gives one digit and 0.05 gives two. A step below 0.01 leaves the previous digit
    // count unchanged.
    if (step >= 1.0)
        d->decimals = 0;
    else if (step >= 0.1)
        d->decimals = 1;
    else if (step >= 0.01)
        d->decimals = 2;
    // The number on show follows the step's precision at once.
    d->showValue();
}

double EditValue::getStep() const
{
    return d_func()->step;
}

void EditValue::setSuffix(const QString &suffix)
{
    Q_D(EditValue);
    // The blank is added even to an empty suffix.
    d->suffix = QLatin1Char(' ') + suffix;
    d->showValue();
}

void EditValue::slotUpValue()
{
    Q_D(EditValue);
    // Reads d->value after setValue, so receivers get the clamped value.
    setValue(d->value + d->step);
    emit valueChanged(d->value);
}

void EditValue::slotDownValue()
{
    Q_D(EditValue);
    setValue(d->value - d->step);
    emit valueChanged(d->value);
}

void EditValuePrivate::showValue()
{
    // decimals is stored as a double and is cast for QString::number.
    valueLabel->setText(QString::number(value, 'f', int(decimals)) + suffix);
}
