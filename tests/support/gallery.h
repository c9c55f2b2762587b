#pragma once

// Pictures of the toolkit's controls for a person to look at: rendered by the tests into
// $VELKARON_TEST_BINARY_DIR/gallery/<name>.png (or the current folder without that variable).

#include <QColor>
#include <QString>

class QWidget;

namespace velkaron::test {

// The dark backdrop of the robot's screens, for controls drawn in white.
inline const QColor screenBackdrop(0x16, 0x3a, 0x40);

// Renders the widget at its current size over a light background (or the one given)
// and writes the picture; returns the file's path, or an empty string when it failed.
QString saveToGallery(
    QWidget *widget, const QString &name, const QColor &background = QColor(0xf4, 0xf6, 0xf8));

} // namespace velkaron::test
