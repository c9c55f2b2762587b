#include "screenstylesheet.h"

#include <qtvelkaronwidgets/stylesheetfile.h>

// Q_INIT_RESOURCE declares an extern function, so it must be used outside any namespace.
static void initScreenResources()
{
    Q_INIT_RESOURCE(libappframewidgets);
}

namespace velkaron {

void applyScreenStyleSheet(QWidget *widget)
{
    initScreenResources();
    setStyleSheetFromFile(widget, QStringLiteral(":/libappframewidgets-v3/style.css"));
}

} // namespace velkaron
