#include "downloadtarget.h"
#include "downloadtarget_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char temporaryPrefix[] = ".download-";
constexpr size_t temporaryDigits = 16;
constexpr int nameAttempts = 100;

// The names this target gives its temporary files, and only those: the prefix and exactly 16
// lower-case hexadecimal digits. A user's own file of a looser shape (".download-cafe") is not
// one.
bool isTemporaryName(const char *name)
{
    const size_t prefix = sizeof temporaryPrefix - 1;
    if (std::strncmp(name, temporaryPrefix, prefix) != 0)
        return false;
    size_t digits = 0;
    for (const char *c = name + prefix; *c; ++c, ++digits) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')))
            return false;
    }
    return digits == temporaryDigits;
}

QByteArray newTemporaryName()
{
    return QByteArray(temporaryPrefix)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
              .rightJustified(int(temporaryDigits), '0');
}

// The name under which /proc shows an open file: the only way to link an unnamed file for a
// process without the privilege of linking a descriptor itself.
QByteArray shownPath(int descriptor)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(descriptor);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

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

int DownloadTargetPrivate::createUnnamed() const
{
    if (!unnamedAllowed)
        return -1;
    const int descriptor = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return -1;
    // Committing links it through /proc, which must show it. The lock keeps it from being
    // taken for a dead temporary file while it has a name on its way to the target's.
    struct stat own
    {
    };
    struct stat shown
    {
    };
    if (fstat(descriptor, &own) != 0 || stat(shownPath(descriptor).constData(), &shown) != 0
        || !sameFile(own, shown) || flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int DownloadTargetPrivate::createNamed()
{
    int error = EEXIST;
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        temporaryName = newTemporaryName();
        const int descriptor = openat(folder, temporaryName.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // Until the lock is on, another target opening this folder may take the file for a
        // dead one and remove it: it holds the lock while it does, and the name is gone after.
        // Where the file system has no locks, nobody can take a file for a dead one.
        const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK)
            return descriptor;
        struct stat own
        {
        };
        if (locked && fstat(descriptor, &own) == 0 && own.st_nlink > 0)
            return descriptor;
        ::close(descriptor);
        error = EEXIST;
    }
    temporaryName.clear();
    errno = error;
    return -1;
}

void DownloadTargetPrivate::reclaim() const
{
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = readdir(entries)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        // Only what a temporary file of this user is: a regular file (never a link, whatever
        // it leads to, nor anything that opening could disturb), of a single name.
        struct stat listed
        {
        };
        if (fstatat(folder, entry->d_name, &listed, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(listed.st_mode) || listed.st_uid != geteuid() || listed.st_nlink != 1) {
            continue;
        }
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int descriptor = openat(folder, entry->d_name, O_RDONLY | flags);
        if (descriptor < 0)
            descriptor = openat(folder, entry->d_name, O_WRONLY | flags);
        if (descriptor < 0)
            continue;
        // The process that made it holds the lock while it lives. Where there are no locks,
        // nothing can be told, and nothing is removed. The name must still be the file's.
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (fstat(descriptor, &opened) == 0 && sameFile(opened, listed)
            && flock(descriptor, LOCK_EX | LOCK_NB) == 0
            && fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(named, opened)) {
            unlinkat(folder, entry->d_name, 0);
        }
        ::close(descriptor);
    }
    closedir(entries);
}

int DownloadTargetPrivate::linkUnnamed(int descriptor)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < nameAttempts && error == EEXIST; ++attempt) {
        temporaryName = newTemporaryName();
        error = linkat(AT_FDCWD, shownPath(descriptor).constData(), folder,
                    temporaryName.constData(), AT_SYMLINK_FOLLOW)
                == 0
            ? 0
            : errno;
    }
    if (error != 0)
        temporaryName.clear();
    return error;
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

    // A folder is looked through once: dead temporary files come only from killed processes,
    // and a folder of many files would cost a listing at every open.
    struct stat opened
    {
    };
    if (fstat(folder, &opened) != 0)
        return qt_error_string(errno);
    if (swept.insert({opened.st_dev, opened.st_ino}).second)
        reclaim();
    int descriptor = createUnnamed();
    if (descriptor < 0)
        descriptor = createNamed();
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
    int error = file.isOpen() ? 0 : EBADF;
    // Only what the disk kept replaces the old file.
    if (error == 0 && fsync(file.handle()) != 0)
        error = errno;
    if (error == 0 && d->temporaryName.isEmpty())
        error = d->linkUnnamed(file.handle());
    // A link put in the target's place meanwhile is replaced itself, not followed.
    if (error == 0
        && renameat(d->folder, d->temporaryName.constData(), d->folder, d->name.constData()) != 0)
        error = errno;
    // The name goes before the lock, so that nobody takes a file of this process for a dead
    // one.
    d->release(error == 0);
    file.close();
    return error == 0 ? QString() : qt_error_string(error);
}

void DownloadTarget::discard(QFile &file)
{
    d_ptr->release(false);
    file.close();
}

QString DownloadTarget::path() const
{
    return d_ptr->path;
}

void DownloadTarget::setUnnamedTemporaries(bool allowed)
{
    d_ptr->unnamedAllowed = allowed;
}
