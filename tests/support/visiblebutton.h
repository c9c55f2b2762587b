#pragma once

// Finds the control a visitor would press: the push button under `parent` that is not hidden
// and shows exactly this text; null when there is none.

#include <QString>

class QPushButton;
class QWidget;

namespace velkaron::test {

QPushButton *visibleButton(const QWidget &parent, const QString &text);

} // namespace velkaron::test
