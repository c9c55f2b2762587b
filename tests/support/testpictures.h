#pragma once

// Pictures for tests: small ones of one colour, and ones that declare far more pixels than
// they take bytes, for what decodes pictures from outside.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QSize>

namespace velkaron::test {

// The picture encoded as PNG.
QByteArray pngOf(const QImage &image);

// A PNG of that size and colour.
QByteArray filledPng(const QColor &colour, const QSize &size = QSize(8, 6));

// A PNG of that size, 8-bit grey, every pixel black, made row by row without holding its
// pixels: 20000 x 20000 takes about 400 KB and two seconds, and decodes to 400 MB. Empty
// for a size beyond the format's.
QByteArray blankPng(const QSize &size);

// The PNG picture a "data:image/png;base64," URL carries, as the host hands pictures to the
// page; a null image when it carries none.
QImage dataUrlPicture(const QString &url);

// A BMP header declaring that size in 24-bit colour, without its pixels: a few dozen bytes.
QByteArray bmpHeader(const QSize &size);

} // namespace velkaron::test
