/*
 * Measures rendered images by converting each to ARGB32 and scanning its pixels. The two colour
 * probes share mostFrequent, which tallies colours over a clipped area. The count and
 * bounding-rectangle probes treat any pixel with alpha above zero as painted.
 */
#include "imageprobe.h"

#include <QFontDatabase>
#include <QHash>

namespace velkaron::test {

namespace {

// Ties are broken by whichever colour the hash yields first with the top count, so which of
// several equally frequent colours wins is not fixed.
QColor mostFrequent(const QImage &image, const QRect &area, bool opaqueOnly)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    // Clipping to the image keeps pixel() in range; an area wholly outside the image gives no
    // counts and so an invalid colour.
    const QRect bounded = area.intersected(argb.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        for (int x = bounded.left(); x <= bounded.right(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (!opaqueOnly || qAlpha(pixel) == 255)
                ++counts[pixel];
        }
    }
    QRgb best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    // A zero count means nothing qualified, for example no opaque pixel when opaqueOnly is set,
    // and that is reported as an invalid QColor rather than as transparent black.
    return bestCount ? QColor::fromRgba(best) : QColor();
}

} // namespace

QColor dominantOpaqueColour(const QImage &image)
{
    return mostFrequent(image, image.rect(), true);
}

QColor dominantColour(const QImage &image, const QRect &area)
{
    return mostFrequent(image, area, false);
}

int paintedPixelCount(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(argb.pixel(x, y)) > 0)
                ++count;
        }
    }
    return count;
}

QRect paintedRect(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRect area;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(argb.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

bool fontInstalled(const QString &family)
{
    return QFontDatabase().families().contains(family);
}

} // namespace velkaron::test
