#pragma once

// Pictures of the toolkit's controls for a person to look at: rendered by the tests into
// $VELKARON_TEST_BINARY_DIR/gallery/<name>.png (or the current folder without that variable).

#include <QString>

class QWidget;

namespace velkaron::test {

// Renders the widget at its current size over a light background
// and writes the picture; returns the file's path, or an empty string when it failed.
QString saveToGallery(QWidget *widget, const QString &name);

} // namespace velkaron::test
