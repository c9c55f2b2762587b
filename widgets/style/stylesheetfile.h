#pragma once

#include "velkaronwidgets_export.h"

#include <QString>

class QWidget;

namespace velkaron {

// Sets the whole style sheet of the file (a resource such as ":/library/style.css") as the
// widget's own, so that its rules reach the widget and its children. When the file cannot be
// read the widget keeps its sheet, silently.
VELKARONWIDGETS_EXPORT void setStyleSheetFromFile(QWidget *widget, const QString &path);

} // namespace velkaron
