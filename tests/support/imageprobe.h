#pragma once

// Looks at rendered pictures: which colour a glyph or a panel was painted in, and whether
// anything was painted at all.

#include <QColor>
#include <QImage>

namespace velkaron::test {

// The most frequent colour among the fully opaque pixels (antialiased edges are not opaque,
// so for a glyph this is its pen colour); an invalid colour when no pixel is opaque.
QColor dominantOpaqueColour(const QImage &image);

// The number of pixels whose alpha is above zero.
int paintedPixelCount(const QImage &image);

// The smallest rectangle holding every pixel whose alpha is above zero; empty when none.
QRect paintedRect(const QImage &image);

// The most frequent colour inside `area` (all pixels, whatever their alpha).
QColor dominantColour(const QImage &image, const QRect &area);

// True when the font family is installed; glyph tests are meaningless with a substitute.
bool fontInstalled(const QString &family);

} // namespace velkaron::test
