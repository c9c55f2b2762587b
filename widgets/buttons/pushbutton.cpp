/*
 * Forwards the touch button's events to its TextIconButtonState, fitting the glyph into its
 * pixmap, and otherwise leaves the work to QPushButton. Every constructor goes through the
 * protected one, which links the private part back to the button and applies the toolkit style
 * sheet.
 */
#include "pushbutton.h"
#include "pushbutton_p.h"
#include "toolkitstylesheet.h"


PushButton::PushButton(QWidget *parent)
    : PushButton(*new PushButtonPrivate, parent)
{
}

PushButton::PushButton(const QString &text, QWidget *parent)
    : PushButton(*new PushButtonPrivate, parent)
{
    setText(text);
}

PushButton::PushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(*new PushButtonPrivate, parent)
{
    setText(text);
    QPushButton::setIcon(icon);
}

PushButton::PushButton(PushButtonPrivate &dd, QWidget *parent)
    : QPushButton(parent)
    , d_ptr(&dd)
{
    // Set before anything else, so q_func() on the private part is valid from here on.
    d_ptr->q_ptr = this;
    velkaron::applyToolkitStyleSheet(this);
}

PushButton::~PushButton() = default;

void PushButton::setTextIcon(const QString &glyph)
{
    d_func()->textIcon = glyph;
}

void PushButton::setIcon(const QIcon &icon)
{
    d_func()->textIcon.clear();
    QPushButton::setIcon(icon);
}

QSize PushButton::sizeHint() const
{
    // Only the width grows: a base hint of 80×30 becomes 100×30.
    return QPushButton::sizeHint() + QSize(20, 0);
}

bool PushButton::event(QEvent *event)
{
    // FitIntoPixmap shrinks the glyph's font until the glyph fits the pixmap.
    return d_func()->event(this, event, TextIconButtonState::Fit::FitIntoPixmap,
                           [this](QEvent *e) { return QPushButton::event(e); });
}

void PushButton::mousePressEvent(QMouseEvent *event)
{
    d_func()->press(this);
    QPushButton::mousePressEvent(event);
}

void PushButton::mouseReleaseEvent(QMouseEvent *event)
{
    d_func()->release(this);
    QPushButton::mouseReleaseEvent(event);
}

void PushButton::mouseMoveEvent(QMouseEvent *event)
{
    d_func()->move(this);
    QPushButton::mouseMoveEvent(event);
}
