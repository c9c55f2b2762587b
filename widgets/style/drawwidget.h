#pragma once

#include "velkaronwidgets_export.h"

#include <QColor>
#include <QRect>
#include <QRectF>

class QPainter;
class QWidget;

namespace velkaron {

// Paints the toolkit's floating panel: a white rounded rectangle inset by `shadowWidth` on
// every side of `rect`, with corner radius `radius`, surrounded by a soft shadow that fades
// from `shadowColour` at the panel's edge to `outerColour`. Callers pass the widget's own
// rectangle at (0, 0); on a translucent top-level widget with shadow width 10, radius 10,
// black at alpha 50 and a transparent outer colour this is a white card with a 10-pixel shadow.
// The painter's state is left as it was.
VELKARONWIDGETS_EXPORT void drawWidget(QPainter &painter, const QRectF &rect,
                                       const double &shadowWidth, const double &radius,
                                       const QColor &shadowColour, const QColor &outerColour);

// Paints the whole widget as that card with a 10-pixel shadow (corner radius 10, shadow black
// at alpha 50 fading to transparent), antialiased. For paintEvent of a translucent top-level
// panel, before the widget's own painting.
VELKARONWIDGETS_EXPORT void paintToolkitPanel(QWidget *widget);

// Where a floating panel sizes and centres itself: its parent's rectangle on the screen (also
// when the parent is not a window of its own), or, without a parent, the available area of
// its screen.
VELKARONWIDGETS_EXPORT QRect panelPlacementArea(const QWidget *panel);

// Fits the panel to its size hint, its height not above its maximum height, and centres it on
// its placement area.
VELKARONWIDGETS_EXPORT void fitAndCentrePanel(QWidget *panel);

} // namespace velkaron
