/*
 * Reads the toolkit's style sheet from Qt resources as UTF-8 text, giving empty text when it
 * cannot be opened.
 */
#include "toolkitsheet.h"

#include <QFile>

namespace velkaron::test {

QString toolkitStyleSheet()
{
    QFile file(QStringLiteral(":/libvelkaronwidgets/style.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace velkaron::test
