#pragma once

// Internal to the library: how its widgets take on the main screen's look.

class QWidget;

namespace velkaron {

// Sets the library's whole sheet ":/VelkaronMainScreen-v3/style.css" as the widget's own style
// sheet. When the sheet cannot be opened the widget keeps no sheet of its own, silently.
void applyMainScreenStyleSheet(QWidget *widget);

} // namespace velkaron
