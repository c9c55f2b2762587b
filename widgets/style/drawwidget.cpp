/*
 * Paints the toolkit's floating card and places it on screen. drawWidget fills four edge strips
 * with linear gradients and four corner squares with radial gradients, then paints the white
 * rounded panel over their inner parts, all between save and restore so the painter comes back
 * unchanged. paintToolkitPanel calls it with fixed sizes from a widget's paint event, and
 * fitAndCentrePanel sizes a panel and centres it on the area that panelPlacementArea returns.
 */
#include "drawwidget.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QWidget>

namespace velkaron {

void drawWidget(QPainter &painter, const QRectF &rect, const double &shadowWidth,
                const double &radius, const QColor &shadowColour, const QColor &outerColour)
{
    const double s = shadowWidth;
    const double r = radius;
    const double outerRight = rect.x() + rect.width();
    const double outerBottom = rect.y() + rect.height();
    // The panel starts at (s, s) and stops s short of the right and bottom edges, which assumes
    // rect sits at the origin; e.g. a 200 x 100 rect with s = 10 gives a 180 x 80 panel at (10,
    // 10).
    const QRectF panel(s, s, outerRight - 2 * s, outerBottom - 2 * s);
    const QPointF centre = panel.center();

    painter.save();
    painter.setPen(Qt::NoPen);

    QLinearGradient edge;
    edge.setColorAt(0.0, shadowColour);
    edge.setColorAt(0.8, outerColour);

    edge.setStart(panel.left(), centre.y());
    edge.setFinalStop(rect.x(), centre.y());
    // Each side strip is s deep and stops r short of both corners, which the radial fills cover;
    // its gradient runs from the panel's edge outward to the rect's edge.
    painter.fillRect(QRectF(panel.left() - s, panel.top() + r, s, panel.height() - 2 * r), edge);

    edge.setStart(panel.right(), centre.y());
    edge.setFinalStop(outerRight, centre.y());
    painter.fillRect(QRectF(panel.right(), panel.top() + r, s, panel.height() - 2 * r), edge);

    edge.setStart(centre.x(), panel.top());
    edge.setFinalStop(centre.x(), rect.y());
    painter.fillRect(QRectF(panel.left() + r, panel.top() - s, panel.width() - 2 * r, s), edge);

    edge.setStart(centre.x(), panel.bottom());
    edge.setFinalStop(centre.x(), outerBottom);
    painter.fillRect(QRectF(panel.left() + r, panel.bottom(), panel.width() - 2 * r, s), edge);

    QRadialGradient corner;
    corner.setRadius(s + r);
    corner.setColorAt(0.0, shadowColour);
    // With s = r = 10 the radius is 20, and the stop at 0.5 keeps the shadow solid out to distance
    // 10, the panel's arc, so the fade starts at the panel's edge; the guard avoids dividing by
    // zero when both are 0.
    if (s + r > 0)
        corner.setColorAt(s / (s + r), shadowColour);
    corner.setColorAt(0.9, outerColour);

    const struct
    {
        QPointF centre;
        QPointF outerCorner;
    } corners[] = {
        {{panel.left() + r, panel.top() + r}, {rect.x(), rect.y()}},
        {{panel.left() + r, panel.bottom() - r}, {rect.x(), outerBottom}},
        {{panel.right() - r, panel.top() + r}, {outerRight, rect.y()}},
        {{panel.right() - r, panel.bottom() - r}, {outerRight, outerBottom}},
    };
    for (const auto &c : corners) {
        corner.setCenter(c.centre);
        corner.setFocalPoint(c.centre);
        // Each fill spans from the arc centre to the rect's outer corner; three of the four
        // rectangles have a negative width or height until normalized.
        painter.fillRect(QRectF(c.centre, c.outerCorner).normalized(), corner);
    }

    // Painted last so the white panel covers the inner part of each corner fill.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(panel, r, r, Qt::AbsoluteSize);
    painter.restore();
}

void paintToolkitPanel(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawWidget(painter, widget->rect(), 10, 10, QColor(0, 0, 0, 50), Qt::transparent);
}

QRect panelPlacementArea(const QWidget *panel)
{
    // The parent's origin is mapped to the screen, so the area is in global coordinates even when
    // the parent sits inside another window.
    if (const QWidget *parent = panel->parentWidget())
        return QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    // Falls back to the primary screen, and to an empty rectangle when there is no screen at all.
    const QScreen *screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void fitAndCentrePanel(QWidget *panel)
{
    panel->adjustSize();
    const QSize hint = panel->sizeHint();
    // The height is capped at the maximum height; e.g. a hint of 300 x 900 with a maximum height
    // of 600 gives 300 x 600.
    panel->resize(hint.width(), qMin(panel->maximumHeight(), hint.height()));
    QRect placed = panel->geometry();
    // Only the centre moves, so the size just set is kept.
    placed.moveCenter(panelPlacementArea(panel).center());
    panel->move(placed.topLeft());
}

} // namespace velkaron
