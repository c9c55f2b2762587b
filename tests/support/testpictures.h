#pragma once

// Pictures for tests: small ones of one colour, and ones that cost far more to decode than
// they take bytes (declared pixels, compressed text, scans, frames), for what decodes
// pictures from outside.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace velkaron::test {

// The picture encoded as PNG.
QByteArray pngOf(const QImage &image);

// A PNG of that size and colour.
QByteArray filledPng(const QColor &colour, const QSize &size = QSize(8, 6));

// A PNG of noise taking exactly `bytes` (a few thousand at least): as many rows as fit,
// stored uncompressed, then zeros after its end chunk, which decoders do not read.
QByteArray pngOfBytes(qint64 bytes);

// A PNG of that size, 8-bit grey, every pixel black, made row by row without holding its
// pixels: 20000 x 20000 takes about 400 KB and two seconds, and decodes to 400 MB. Empty
// for a size beyond the format's.
QByteArray blankPng(const QSize &size);

// The PNG picture a "data:image/png;base64," URL carries, as the host hands pictures to the
// page; a null image when it carries none.
QImage dataUrlPicture(const QString &url);

// A BMP header declaring that size in 24-bit colour, without its pixels: a few dozen bytes.
QByteArray bmpHeader(const QSize &size);

// A PNG chunk: its length, the type, the data and their CRC.
QByteArray pngChunk(const char type[4], const QByteArray &data);

// The PNG with the chunks inserted right after its header chunk.
QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks);

// A compressed text chunk ("zTXt") whose text inflates to `size` bytes: 7.9 MB take 7.7 KB.
QByteArray compressedTextChunk(int size);

// The picture encoded as JPEG, in successive scans when progressive.
QByteArray jpegOf(const QImage &image, bool progressive = false);

// The JPEG with its last scan written `count` times more before its end: a scan of a
// progressive JPEG refining nothing takes a few bytes and goes over the whole picture.
QByteArray withRepeatedLastScan(const QByteArray &jpeg, int count);

// A JPEG segment: the marker and a length before the data.
QByteArray jpegSegment(int marker, const QByteArray &data);

// The JPEG with the segments inserted right after its start marker.
QByteArray withJpegSegments(const QByteArray &jpeg, const QByteArray &segments);

// A GIF whose screen has one size and whose one black frame, at `place` (the screen's
// corner by default), has another: the frame is coded in about 4 bytes for each 10 000 pixels
// (20000 x 20000 in 150 KB), and decoded whole however small the screen.
QByteArray blankGif(const QSize &screen, const QSize &frame, const QPoint &place = QPoint());

// The GIF with a comment of that many bytes before its trailer.
QByteArray withGifComment(const QByteArray &gif, int size);

} // namespace velkaron::test
