/*
 * Puts the added buttons into a horizontal layout over the line edit, behind a stretch that pushes
 * them to the end. updateMargins reserves text room at that end, on the side the locale's
 * direction gives. paintEvent draws the progress fill first, and the base class then paints the
 * text over it.
 */
#include "lineedit.h"
#include "lineedit_p.h"

#include "toolkitstylesheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

namespace {

// Text margin kept free for each added button.
const int buttonMargin = 60;

} // namespace

LineEdit::LineEdit(QWidget *parent)
    : LineEdit(*new LineEditPrivate, parent)
{ }

LineEdit::LineEdit(const QString &text, QWidget *parent)
    : LineEdit(*new LineEditPrivate, parent)
{
    setText(text);
}

LineEdit::LineEdit(LineEditPrivate &dd, QWidget *parent)
    : QLineEdit(parent)
    , d_ptr(&dd)
{
    Q_D(LineEdit);
    d->q_ptr = this;
    d->buttonsLayout = new QHBoxLayout(this);
    d->buttonsLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays at index 0, so inserting at index 1 puts each new button next to it. It
    // also makes count() - 1 the number of buttons.
    d->buttonsLayout->addStretch(10);
    velkaron::applyToolkitStyleSheet(this);
}

LineEdit::~LineEdit() = default;

void LineEdit::addButton(QPushButton *button)
{
    Q_D(LineEdit);
    if (!button->parent())
        button->setParent(this);
    d->buttonsLayout->insertWidget(1, button, 0, Qt::AlignCenter);
}

int LineEdit::progress() const
{
    return d_func()->progress;
}

void LineEdit::setProgress(const int &progress)
{
    Q_D(LineEdit);
    // 100 and -5 are both stored as 0.
    d->progress = (progress >= 0 && progress <= 99) ? progress : 0;
    update();
}

void LineEdit::paintEvent(QPaintEvent *event)
{
    Q_D(LineEdit);
    // The direction is read from the locale at every paint, so the fill grows from the side where
    // the text starts.
    setLayoutDirection(locale().textDirection());
    {
        // This painter is scoped to end before the base class paints the same widget.
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().brush(QPalette::Active, QPalette::Highlight));
        const int w = width();
        if (layoutDirection() == Qt::RightToLeft) {
            // Right to left with width 200 and progress 25: left = 150, so the fill spans the last
            // 50 pixels.
            const int left = int(w - d->progress * w / 100.0);
            painter.drawRect(QRect(left, 0, w - left, height()));
        } else {
            // Left to right with width 200 and progress 25: the fill covers the first 50 pixels.
            painter.drawRect(QRect(0, 0, int(d->progress * w / 100.0), height()));
        }
    }
    QLineEdit::paintEvent(event);
}

void LineEdit::showEvent(QShowEvent *event)
{
    d_func()->updateMargins();
    QLineEdit::showEvent(event);
}

void LineEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        d_func()->updateMargins();
    QLineEdit::changeEvent(event);
}

void LineEditPrivate::updateMargins()
{
    Q_Q(LineEdit);
    q->setLayoutDirection(q->locale().textDirection());
    // With no buttons the margin is 0.
    const int end = (buttonsLayout->count() - 1) * buttonMargin;
    if (q->layoutDirection() == Qt::RightToLeft)
        q->setTextMargins(end, 0, 0, 0);
    else
        q->setTextMargins(0, 0, end, 0);
}
