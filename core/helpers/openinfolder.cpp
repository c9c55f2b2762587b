/*
 * Opens one entry of a folder descriptor at a time: a name with more than one path part is
 * refused, and a symbolic link in the entry's place is never followed. Each failure gives -1 and,
 * when why is given, a reason text through fail.
 */
#include "openinfolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool oneEntry(const QByteArray &name)
{
    // A '/' would walk into a subfolder and ".." out of the folder.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

int fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return -1;
}

int failWithError(QString *why, int error)
{
    return fail(why, qt_error_string(error));
}

QString notOneEntry()
{
    return QStringLiteral("not the name of an entry of its folder");
}

QString notAFile()
{
    return QStringLiteral("not a regular file");
}

QString linkNotFollowed()
{
    return QStringLiteral("a symbolic link, which is not followed");
}

} // namespace

int velkaron::openFolderIn(
    int folder, const QByteArray &name, bool create, mode_t mode, QString *why)
{
    if (!oneEntry(name))
        return fail(why, notOneEntry());
    // EEXIST lets an existing entry through; openat then checks that it is a folder and not a
    // link.
    if (create && mkdirat(folder, name.constData(), mode) != 0 && errno != EEXIST)
        return failWithError(why, errno);
    const int descriptor
        = openat(folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0)
        return descriptor;
    const int error = errno;
    // A link opened as a folder without following it gives ENOTDIR, as a file does.
    struct stat status
    {
    };
    // Looking at the entry without following it tells a link apart from a file, so the reason can
    // name the link.
    if (error == ENOTDIR && fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode))
        return fail(why, linkNotFollowed());
    return failWithError(why, error);
}

int velkaron::openFileIn(int folder, const QByteArray &name, int flags, mode_t mode, QString *why)
{
    if (!oneEntry(name))
        return fail(why, notOneEntry());
    // O_NOFOLLOW turns a link into ELOOP. O_NONBLOCK keeps a pipe from holding up the open.
    const int descriptor = openat(
        folder, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor < 0 && errno == ELOOP)
        return fail(why, linkNotFollowed());
    // A pipe without a reader, a socket or a device without its driver.
    if (descriptor < 0 && errno == ENXIO)
        return fail(why, notAFile());
    if (descriptor < 0)
        return failWithError(why, errno);
    struct stat status
    {
    };
    int error = fstat(descriptor, &status) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return fail(why, notAFile());
    }
    const int statusFlags = error == 0 ? fcntl(descriptor, F_GETFL) : 0;
    // Blocking mode is restored for later reads and writes unless the caller passed O_NONBLOCK.
    if (statusFlags < 0
        || (!(flags & O_NONBLOCK) && fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0))
        error = errno;
    if (error != 0) {
        ::close(descriptor);
        return failWithError(why, error);
    }
    return descriptor;
}
