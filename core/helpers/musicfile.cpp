#include "musicfile.h"

#include "mediaduration.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString notInTheFolder = QStringLiteral("there is no such file in the music folder");

// A descriptor of the regular file at the path, in blocking mode; -1 when there is none.
// Opened without blocking: opening a pipe without a writer would wait for one for good.
int openRegularFile(const QString &path)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status
    {
    };
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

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
        why = notInTheFolder;
    if (refusal)
        *refusal = why;
    return why.isEmpty() ? path : QString();
}

std::unique_ptr<QFile> velkaron::openMusicFile(const QString &name, QString *refusal)
{
    const QString path = musicFile(name, refusal);
    if (path.isEmpty())
        return nullptr;
    // What is opened is checked again: the name may have been given to another entry since.
    QString why = notInTheFolder;
    const int fd = openRegularFile(path);
    if (fd >= 0) {
        auto file = std::make_unique<QFile>();
        if (file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return file;
        ::close(fd);
        why = file->errorString();
    }
    if (refusal)
        *refusal = why;
    return nullptr;
}
