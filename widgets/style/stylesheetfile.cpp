/*
 * Reads a whole style sheet file, decoded as UTF-8, onto one widget; a file that cannot be opened
 * changes nothing.
 */
#include "stylesheetfile.h"

#include <QFile>
#include <QWidget>

namespace velkaron {

void setStyleSheetFromFile(QWidget *widget, const QString &path)
{
    QFile sheet(path);
    if (!sheet.open(QIODevice::ReadOnly))
        return;
    widget->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace velkaron
