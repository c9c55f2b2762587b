/*
 * Mounts a tmpfs of the given size inside a mount namespace of this process's own, and measures
 * free space. It first tries a plain mount namespace, then falls back to a user namespace that
 * maps the caller to root.
 */
#include "privatesmalldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velkaron::test {

namespace {

bool writeProcFile(const char *path, const QByteArray &text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

bool privateSmallDisk(const QString &folder, int megabytes, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    bool isolated = ::unshare(CLONE_NEWNS) == 0;
    // Mounts are made recursively private so that the tmpfs does not propagate into the namespace
    // the process came from.
    if (isolated && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = errno == EINVAL
            ? QStringLiteral("no private mount namespace: \"/\" is no mount point (a chroot "
                             "into a plain folder), so its mounts cannot be made private")
            : QStringLiteral("no private mount namespace: %1").arg(qt_error_string(errno));
        return false;
    }
    if (!isolated) {
        const QByteArray user = "0 " + QByteArray::number(geteuid()) + " 1";
        const QByteArray group = "0 " + QByteArray::number(getegid()) + " 1";
        // Per the kernel's rule, setgroups must be denied before gid_map is written without
        // privilege. The kernel turns shared mounts into slave mounts in a namespace owned by a
        // new user namespace, so nothing mounted here propagates back.
        isolated = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0
            && writeProcFile("/proc/self/setgroups", "deny")
            && writeProcFile("/proc/self/uid_map", user)
            && writeProcFile("/proc/self/gid_map", group);
    }
    if (!isolated) {
        *error = QStringLiteral("no private mount namespace: %1").arg(qt_error_string(errno));
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(megabytes) + "m,mode=0700";
    if (::mount("velkaron-small-disk", QFile::encodeName(folder).constData(), "tmpfs",
            MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        *error = QStringLiteral("tmpfs on %1: %2").arg(folder, qt_error_string(errno));
        return false;
    }
    return true;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs disk;
    if (statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return -1;
    // Blocks free to unprivileged users times the fragment size: for example, 2048 blocks of 4096
    // bytes give 8 MiB.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

} // namespace velkaron::test
