#pragma once

// Puts a widget on the (offscreen) screen for a test.

#include <QSize>

class QWidget;

namespace velkaron::test {

// Resizes the widget (unless the size is invalid), shows it and waits until its window is
// exposed; false when it is not.
bool showExposed(QWidget &widget, const QSize &size = QSize());

} // namespace velkaron::test
