#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace camerawriter {

// The quadrants' colours: top left, top right, bottom left, bottom right.
const QColor topLeftColour(255, 0, 0);
const QColor topRightColour(0, 255, 0);
const QColor bottomLeftColour(0, 0, 255);
const QColor bottomRightColour(255, 255, 255);

// Frame `index` of the test picture (RGB888): four coloured quadrants, and a black bar that
// moves along the bottom sixteenth, so that every frame differs while the quadrants' inner
// parts stay the same.
QImage patternFrame(const QSize &size, quint64 index);

} // namespace camerawriter
