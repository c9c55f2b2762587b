#include "mainscreenstylesheet.h"

#include <qtvelkaronwidgets/stylesheetfile.h>

// Q_INIT_RESOURCE declares an extern function, so it must be used outside any namespace.
static void initMainScreenResources()
{
    Q_INIT_RESOURCE(velkaronmainscreen);
}

namespace velkaron {

void applyMainScreenStyleSheet(QWidget *widget)
{
    initMainScreenResources();
    setStyleSheetFromFile(widget, QStringLiteral(":/VelkaronMainScreen-v3/style.css"));
}

} // namespace velkaron
