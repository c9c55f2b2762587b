#pragma once

#include "velkaronwidgets_export.h"

#include <QColor>
#include <QRectF>

class QPainter;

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

} // namespace velkaron
