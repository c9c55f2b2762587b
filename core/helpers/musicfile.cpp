#include "musicfile.h"

#include "mediaduration.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString velkaron::musicFile(const QString &name, QString *refusal)
{
    QString why;
    QString path;
    if (QDir::isAbsolutePath(name))
        why = QStringLiteral("it is an absolute path");
    else if (!QUrl(name).scheme().isEmpty())
        why = QStringLiteral("it is an address");
    else if ((path = mediaPath(Locations::Music, name)).isEmpty())
        why = QStringLiteral("it leaves the music folder");
    // Not a folder, nor a pipe, whose opening would block the player for good.
    else if (!QFileInfo(path).isFile())
        why = QStringLiteral("there is no such file in the music folder");
    if (refusal)
        *refusal = why;
    return why.isEmpty() ? path : QString();
}
