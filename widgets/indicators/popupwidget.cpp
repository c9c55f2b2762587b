/*
 * A Qt::Popup panel that sizes and places itself each time it is shown, then paints the toolkit
 * panel behind its children.
 */
#include "popupwidget.h"
#include "drawwidget.h"

PopupWidget::PopupWidget(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(100, 50);
}

void PopupWidget::adjustSize()
{
    QWidget::adjustSize();
    const QWidget *parent = parentWidget();
    if (!parent)
        return;

    const QRect window = parent->window()->geometry();
    const int parentWidth = parent->width();
    const int parentHeight = parent->height();
    const QPoint centre = parent->mapToGlobal(parent->rect().center());
    const QPoint bottomLeft = parent->mapToGlobal(parent->rect().bottomLeft());

    // Centred under the parent: the parent's left edge plus half its width, less half the popup's
    // width.
    int x = bottomLeft.x() + parentWidth / 2 - width() / 2;
    int y = bottomLeft.y();
    // If the popup's bottom would pass the window's bottom, it goes above the parent instead.
    if (centre.y() + parentHeight / 2 + height() > window.bottom())
        y = bottomLeft.y() - parentHeight - height();

    const int left = centre.x() - width() / 2;
    const int right = centre.x() + width() / 2;
    // For example, with the window's left at 0, a centre at 30 and a width of 100, left is -20, so
    // x moves 20 to the right.
    if (left < window.left())
        x += window.left() - left;
    if (right > window.right())
        x -= right - window.right();
    move(x, y);
}

void PopupWidget::paintEvent(QPaintEvent *event)
{
    velkaron::paintToolkitPanel(this);
    QWidget::paintEvent(event);
}

void PopupWidget::showEvent(QShowEvent *event)
{
    adjustSize();
    QWidget::showEvent(event);
}
