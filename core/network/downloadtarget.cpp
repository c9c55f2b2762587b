#include "downloadtarget.h"
#include "downloadtarget_p.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DownloadTargetPrivate::~DownloadTargetPrivate()
{
    release();
}

void DownloadTargetPrivate::release()
{
    temporary.discard();
    if (folder >= 0)
        ::close(folder);
    folder = -1;
    name.clear();
}

QString DownloadTargetPrivate::create(QFile &file)
{
    const QFileInfo info(path);
    folder = ::open(QFile::encodeName(info.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return qt_error_string(errno);
    name = QFile::encodeName(info.fileName());

    struct stat existing
    {
    };
    const bool exists = fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return qt_error_string(errno);
    if (exists && S_ISLNK(existing.st_mode))
        return QStringLiteral("A symbolic link, which is not followed");
    if (exists && !S_ISREG(existing.st_mode))
        return QStringLiteral("Not a file");

    const int descriptor = temporary.create(folder, &swept);
    if (descriptor < 0)
        return qt_error_string(errno);
    // The new file keeps the old one's permissions, from the start: the data are no more
    // readable while they come than once they are in.
    if (exists)
        fchmod(descriptor, existing.st_mode & 0777);
    // Unbuffered: a write the disk refuses fails at once, not at a later flush.
    if (!file.open(descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered,
            QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return file.errorString();
    }
    return QString();
}

DownloadTarget::DownloadTarget()
    : DownloadTarget(*new DownloadTargetPrivate)
{ }

DownloadTarget::DownloadTarget(DownloadTargetPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

DownloadTarget::~DownloadTarget() = default;

QString DownloadTarget::open(const QString &path, QFile &file)
{
    DownloadTargetPrivate *d = d_ptr.get();
    d->release();
    d->path = path;
    const QString problem = d->create(file);
    if (!problem.isEmpty())
        d->release();
    return problem;
}

QString DownloadTarget::commit(QFile &file)
{
    DownloadTargetPrivate *d = d_ptr.get();
    int error = file.isOpen() ? 0 : EBADF;
    // Only what the disk kept replaces the old file.
    if (error == 0 && fsync(file.handle()) != 0)
        error = errno;
    if (error == 0)
        error = d->temporary.commit(file.handle(), d->name);
    // The name goes before the lock, so that nobody takes a file of this process for a dead
    // one.
    d->release();
    file.close();
    return error == 0 ? QString() : qt_error_string(error);
}

void DownloadTarget::discard(QFile &file)
{
    d_ptr->release();
    file.close();
}

QString DownloadTarget::path() const
{
    return d_ptr->path;
}

void DownloadTarget::setUnnamedTemporaries(bool allowed)
{
    d_ptr->temporary.setUnnamedAllowed(allowed);
}
