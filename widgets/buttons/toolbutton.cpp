/*
 * Does for QToolButton what PushButton does for QPushButton. Events go to the shared text-icon
 * state, and the protected constructor links the private part to its owner and applies the toolkit
 * style sheet.
 */
#include "toolbutton.h"
#include "toolbutton_p.h"
#include "toolkitstylesheet.h"


ToolButton::ToolButton(QWidget *parent)
    : ToolButton(*new ToolButtonPrivate, parent)
{
}

ToolButton::ToolButton(ToolButtonPrivate &dd, QWidget *parent)
    : QToolButton(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
    velkaron::applyToolkitStyleSheet(this);
}

ToolButton::~ToolButton() = default;

void ToolButton::setTextIcon(const QString &glyph)
{
    d_func()->textIcon = glyph;
}

void ToolButton::setIcon(const QIcon &icon)
{
    d_func()->textIcon.clear();
    QToolButton::setIcon(icon);
}

bool ToolButton::event(QEvent *event)
{
    // FullSize draws the glyph at the icon font's own size and never shrinks it to fit the pixmap.
    return d_func()->event(this, event, TextIconButtonState::Fit::FullSize,
                           [this](QEvent *e) { return QToolButton::event(e); });
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    d_func()->press(this);
    QToolButton::mousePressEvent(event);
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    d_func()->release(this);
    QToolButton::mouseReleaseEvent(event);
}

void ToolButton::mouseMoveEvent(QMouseEvent *event)
{
    d_func()->move(this);
    QToolButton::mouseMoveEvent(event);
}
