/*
 * Shows a widget, resized when the size is valid, and waits for its window to be exposed.
 */
#include "shownwidget.h"

#include <QWidget>
#include <QtTest>

namespace velkaron::test {

bool showExposed(QWidget &widget, const QSize &size)
{
    if (size.isValid())
        widget.resize(size);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

} // namespace velkaron::test
