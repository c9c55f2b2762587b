#pragma once

// What the widget toolkit's controls are expected to carry.

#include <QString>

namespace velkaron::test {

// The text of the toolkit's style sheet ":/libvelkaronwidgets/style.css", as every control
// sets it on itself; empty while the toolkit's resources are not registered (build one of its
// controls first).
QString toolkitStyleSheet();

} // namespace velkaron::test
