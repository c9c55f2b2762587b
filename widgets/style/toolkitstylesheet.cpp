#include "toolkitstylesheet.h"
#include "stylesheetfile.h"

// Q_INIT_RESOURCE declares an extern function, so it must be used outside any namespace.
static void initToolkitResources()
{
    Q_INIT_RESOURCE(libvelkaronwidgets);
}

namespace velkaron {

void registerToolkitResources()
{
    initToolkitResources();
}

void applyToolkitStyleSheet(QWidget *widget)
{
    registerToolkitResources();
    setStyleSheetFromFile(widget, QStringLiteral(":/libvelkaronwidgets/style.css"));
}

} // namespace velkaron
