#pragma once

// Internal to the library: how its widgets take on the screens' look.

class QWidget;

namespace velkaron {

// Sets the library's whole sheet ":/libappframewidgets-v3/style.css" as the widget's own
// style sheet, so that its rules reach the widget and its children. When the sheet cannot
// be opened the widget keeps no sheet of its own, silently.
void applyScreenStyleSheet(QWidget *widget);

} // namespace velkaron
