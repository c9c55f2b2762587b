#include "screenstylesheet.h"

#include <QFile>
#include <QWidget>

// Q_INIT_RESOURCE declares an extern function, so it must be used outside any namespace.
static void initScreenResources()
{
    Q_INIT_RESOURCE(libappframewidgets);
}

namespace velkaron {

void applyScreenStyleSheet(QWidget *widget)
{
    initScreenResources();
    QFile sheet(QStringLiteral(":/libappframewidgets-v3/style.css"));
    if (!sheet.open(QIODevice::ReadOnly))
        return;
    widget->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace velkaron
