#include "toolkitstylesheet.h"

#include <QFile>
#include <QWidget>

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
    QFile sheet(QStringLiteral(":/libvelkaronwidgets/style.css"));
    if (!sheet.open(QIODevice::ReadOnly))
        return;
    widget->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace velkaron
