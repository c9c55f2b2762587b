/*
 * Paints the toolkit's floating-panel background and finds the rectangle on screen that a panel
 * centres itself on.
 */
#include "toolkitpanel.h"
#include "drawwidget.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace velkaron {

void paintToolkitPanel(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawWidget(painter, widget->rect(), 10, 10, QColor(0, 0, 0, 50), Qt::transparent);
}

QRect panelPlacementArea(const QWidget *panel)
{
    // A parent's top-left corner mapped to global coordinates, plus its size, gives its screen
    // rectangle, even when the parent is a child widget.
    if (const QWidget *parent = panel->parentWidget())
        return QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    // Falls back to the primary screen, and to an empty rectangle when no screen exists.
    const QScreen *screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace velkaron
