#include "downloadtarget.h"
#include "downloadtarget_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DownloadTargetPrivate::~DownloadTargetPrivate()
{
    release(false);
}

void DownloadTargetPrivate::release(bool renamed)
{
    if (folder >= 0) {
        if (!renamed && !temporaryName.isEmpty())
            unlinkat(folder, temporaryName.constData(), 0);
        ::close(folder);
    }
    folder = -1;
    name.clear();
    temporaryName.clear();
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

    // A hidden name of its own, whatever the length of the target's.
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryName = QByteArrayLiteral(".download-")
            + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        descriptor = openat(folder, temporaryName.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        const int error = errno;
        temporaryName.clear();
        return qt_error_string(error);
    }
    // The new file keeps the old one's permissions.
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
    d->release(false);
    d->path = path;
    const QString problem = d->create(file);
    if (!problem.isEmpty())
        d->release(false);
    return problem;
}

QString DownloadTarget::commit(QFile &file)
{
    DownloadTargetPrivate *d = d_ptr.get();
    int error = file.isOpen() && fsync(file.handle()) != 0 ? errno : 0;
    file.close();
    // A link put in the target's place meanwhile is replaced itself, not followed.
    if (error == 0
        && renameat(d->folder, d->temporaryName.constData(), d->folder, d->name.constData()) != 0)
        error = errno;
    d->release(error == 0);
    return error == 0 ? QString() : qt_error_string(error);
}

void DownloadTarget::discard(QFile &file)
{
    file.close();
    d_ptr->release(false);
}

QString DownloadTarget::path() const
{
    return d_ptr->path;
}
