/*
 * Turns a content URL into a path that file-based readers such as QPixmap and QMovie can open.
 */
#include "contentpath.h"

#include <QUrl>

namespace velkaron {

QString contentPath(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.url(QUrl::RemoveScheme);
    return QString();
}

} // namespace velkaron
