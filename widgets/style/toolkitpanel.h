#pragma once

// Internal to the toolkit: the background of its floating panels (question dialog, popup,
// content preview).

class QRect;
class QWidget;

namespace velkaron {

// Paints the whole widget as the toolkit's white card with a 10-pixel soft shadow (corner
// radius 10, shadow black at alpha 50 fading to transparent), antialiased. For paintEvent of
// a translucent top-level widget, before the widget's own painting.
void paintToolkitPanel(QWidget *widget);

// Where a floating panel centres itself: its parent's rectangle on the screen (also when the
// parent is not a window of its own), or, without a parent, the available area of its screen.
QRect panelPlacementArea(const QWidget *panel);

} // namespace velkaron
