/*
 * With Qt::ElideNone painting is left to the base class. Otherwise the style draws the frame and
 * arrow, and then the label again with the current text cut to the width of the edit field.
 */
#include "combobox.h"
#include "combobox_p.h"

#include "toolkitstylesheet.h"

#include <QPainter>
#include <QStyleOptionComboBox>

ComboBox::ComboBox(QWidget *parent)
    : ComboBox(*new ComboBoxPrivate, parent)
{ }

ComboBox::ComboBox(ComboBoxPrivate &dd, QWidget *parent)
    : QComboBox(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
    velkaron::applyToolkitStyleSheet(this);
}

ComboBox::~ComboBox() = default;

Qt::TextElideMode ComboBox::elideMode() const
{
    return d_func()->elideMode;
}

void ComboBox::setElideMode(Qt::TextElideMode mode)
{
    d_func()->elideMode = mode;
    updateGeometry();
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    Q_D(ComboBox);
    if (d->elideMode == Qt::ElideNone) {
        QComboBox::paintEvent(event);
        return;
    }

    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The complex control covers the frame and drop-down arrow; the text comes from the label
    // drawn below.
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);

    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // ElideRight is used for every eliding mode. The width is the edit-field sub-rectangle, not
    // the whole box.
    option.currentText
        = painter.fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width());
    style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
}
