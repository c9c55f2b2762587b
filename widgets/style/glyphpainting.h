#pragma once

// Internal to the toolkit: how its icons and buttons render a glyph into a pixmap.

#include <QColor>
#include <QFont>
#include <QString>

class QPixmap;

namespace velkaron {

// Edge of the square pixmaps into which glyph icons are rendered.
inline constexpr int glyphPixmapSize = 128;

// The icon font at the given point size, light weight, upright.
QFont glyphFont(int pointSize = 90);

// Clears the pixmap to transparent and draws the glyph centred on it in `colour`.
void paintGlyph(QPixmap &pixmap, const QString &glyph, const QColor &colour, const QFont &font);

} // namespace velkaron
