/*
 * Draws each frame of the test picture by writing RGB888 bytes straight into the image's lines.
 * Every line gets the quadrant colours of its half, and the bottom rows also get a black bar whose
 * place depends on the frame index.
 */
#include "testpattern.h"

namespace camerawriter {

namespace {

// Fills [left, right) of one RGB888 line.
void fillLine(uchar *line, int left, int right, const QColor &colour)
{
    for (int x = left; x < right; ++x) {
        line[3 * x] = uchar(colour.red());
        line[3 * x + 1] = uchar(colour.green());
        line[3 * x + 2] = uchar(colour.blue());
    }
}

} // namespace

QImage patternFrame(const QSize &size, quint64 index)
{
    QImage frame(size, QImage::Format_RGB888);
    const int width = size.width();
    const int height = size.height();
    const int barHeight = qMax(1, height / 16);
    const int barWidth = qMax(1, width / 8);
    const int step = qMax(1, width / 50);
    // Width 1280 gives step 25 and bar width 160. Frame 60 puts the bar at 1500 % 1280 = 220,
    // covering 220 to 380, and barRight clips a bar that starts near the right edge.
    const int barLeft = int((index * quint64(step)) % quint64(qMax(1, width)));
    const int barRight = qMin(width, barLeft + barWidth);

    for (int y = 0; y < height; ++y) {
        uchar *line = frame.scanLine(y);
        const bool top = y < height / 2;
        fillLine(line, 0, width / 2, top ? topLeftColour : bottomLeftColour);
        fillLine(line, width / 2, width, top ? topRightColour : bottomRightColour);
        if (y >= height - barHeight)
            fillLine(line, barLeft, barRight, Qt::black);
    }
    return frame;
}

} // namespace camerawriter
