#include "foldertemporary.h"
#include "foldertemporary_p.h"
#include "sweptfolders.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaron {

namespace {

constexpr int temporaryDigits = 16;
constexpr int nameAttempts = 100;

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

bool FolderTemporaryPrivate::isTemporaryName(const char *name) const
{
    if (std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    int digits = 0;
    for (const char *c = name + prefix.size(); *c; ++c, ++digits) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')))
            return false;
    }
    return digits == temporaryDigits;
}

QByteArray FolderTemporaryPrivate::newTemporaryName() const
{
    return prefix
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
              .rightJustified(temporaryDigits, '0');
}

int FolderTemporaryPrivate::createUnnamed() const
{
    if (!unnamedAllowed)
        return -1;
    const int descriptor = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return -1;
    // Committing links it through /proc, which must show it. The lock keeps it from being
    // taken for a dead file while it has a name on its way to its own.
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

int FolderTemporaryPrivate::createNamed()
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
        // Until the lock is on, another process making a file in this folder may take the
        // file for a dead one and remove it: it holds the lock while it does, and the name is
        // gone after. Where the file system has no locks, nobody can take a file for a dead
        // one.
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

void FolderTemporaryPrivate::reclaim() const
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

int FolderTemporaryPrivate::linkUnnamed(int descriptor)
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

FolderTemporary::FolderTemporary(const QByteArray &prefix)
    : d_ptr(new FolderTemporaryPrivate)
{
    d_ptr->prefix = prefix;
}

FolderTemporary::~FolderTemporary()
{
    discard();
}

int FolderTemporary::create(int folder, SweptFolders *swept)
{
    FolderTemporaryPrivate *d = d_ptr.get();
    discard();
    d->folder = folder;
    struct stat opened
    {
    };
    if (fstat(folder, &opened) != 0)
        return -1;
    if (swept && swept->add(opened.st_dev, opened.st_ino))
        d->reclaim();
    const int descriptor = d->createUnnamed();
    return descriptor >= 0 ? descriptor : d->createNamed();
}

int FolderTemporary::commit(int descriptor, const QByteArray &name)
{
    FolderTemporaryPrivate *d = d_ptr.get();
    int error = descriptor >= 0 ? 0 : EBADF;
    if (error == 0 && d->temporaryName.isEmpty())
        error = d->linkUnnamed(descriptor);
    // A link put in the name's place meanwhile is replaced itself, not followed.
    if (error == 0
        && renameat(d->folder, d->temporaryName.constData(), d->folder, name.constData()) != 0)
        error = errno;
    if (error == 0)
        d->temporaryName.clear();
    discard();
    return error;
}

void FolderTemporary::discard()
{
    FolderTemporaryPrivate *d = d_ptr.get();
    if (!d->temporaryName.isEmpty())
        unlinkat(d->folder, d->temporaryName.constData(), 0);
    d->temporaryName.clear();
    d->folder = -1;
}

void FolderTemporary::setUnnamedAllowed(bool allowed)
{
    d_ptr->unnamedAllowed = allowed;
}

} // namespace velkaron
