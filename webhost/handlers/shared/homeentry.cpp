#include "homeentry.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaron/writeall.h>
#include <qtvelkaron/writesignalguard.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kandril {

namespace {

// As many as the kernel follows in one path.
constexpr int maximumLinks = 40;

QString systemError(int error)
{
    // Not strerror(), whose text may live in a buffer shared by threads: pictures are loaded
    // in a thread of their own.
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

bool fail(QString *why, const QString &reason)
{
    *why = reason;
    return false;
}

// Reads the target of the link of that name in the folder: 0, or the error (EINVAL: the
// entry is no link).
int readLink(int folder, const QString &name, QString *target)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t size
        = readlinkat(folder, QFile::encodeName(name).constData(), buffer.data(), buffer.size());
    if (size < 0)
        return errno;
    if (size == buffer.size())
        return ENAMETOOLONG;
    buffer.truncate(int(size));
    *target = QFile::decodeName(buffer);
    return 0;
}

// The part of an absolute path below one of the home folder's names; null when it lies
// elsewhere.
QString belowHome(const QString &path, const QStringList &homes)
{
    for (const QString &home : homes) {
        if (path == home)
            return QLatin1String("");
        if (path.startsWith(home + QLatin1Char('/')))
            return path.mid(home.size() + 1);
    }
    return QString();
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int Descriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool HomeEntry::find(const QStringList &homes, const QStringList &components, Use use, QString *why)
{
    m_use = use;
    m_name.clear();
    m_exists = false;
    m_reachedByLink = false;
    if (!walk(homes, components, why))
        return false;
    if (m_use != Use::Read && inCodeFolder())
        return fail(why, QStringLiteral("in a folder of the robot's code"));

    const QByteArray name = QFile::encodeName(m_name);
    if (fstatat(m_folders.back().get(), name.constData(), &m_status, AT_SYMLINK_NOFOLLOW) == 0)
        m_exists = true;
    else if (errno != ENOENT)
        return fail(why, systemError(errno));
    if (m_exists)
        return checkExisting(why);
    if (m_use != Use::Save)
        return fail(why, QStringLiteral("no such file"));
    // A save would make the link lead somewhere that was never checked as a name.
    if (m_reachedByLink)
        return fail(why, QStringLiteral("a link that leads nowhere"));
    return true;
}

bool HomeEntry::walk(const QStringList &homes, QStringList pending, QString *why)
{
    m_folders.clear();
    Descriptor home(
        ::open(QFile::encodeName(homes.first()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!home.isValid())
        return fail(why, QStringLiteral("the home folder is missing"));
    m_folders.push_back(std::move(home));

    const QString notAFile = QStringLiteral("not a regular file");
    const QString missing = m_use == Use::Save ? QStringLiteral("its folder does not exist")
                                               : QStringLiteral("no such file");
    const auto outside = [this](bool last) {
        return m_use == Use::Save && !last ? QStringLiteral("outside the home folder")
                                           : QStringLiteral("leads outside the home folder");
    };
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        const bool last = pending.isEmpty();
        // Only a link's target holds "." and "..": the name's own are refused before.
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            if (name == QLatin1String("..")) {
                if (m_folders.size() == 1)
                    return fail(why, outside(last));
                m_folders.pop_back();
            }
            if (last)
                return fail(why, notAFile);
            continue;
        }
        if (name.startsWith(QLatin1Char('.')))
            return fail(why, QStringLiteral("hidden file or folder"));

        const int folder = m_folders.back().get();
        QString target;
        const int error = readLink(folder, name, &target);
        if (error == 0) {
            if (++links > maximumLinks)
                return fail(why, QStringLiteral("too many links"));
            m_reachedByLink = m_reachedByLink || last;
            if (QDir::isAbsolutePath(target)) {
                const QString below = belowHome(target, homes);
                if (below.isNull()) {
                    // Only the reason looks at the target: a link out of the home that leads
                    // nowhere is refused as one that leads nowhere, as it always was.
                    return fail(why,
                        QFileInfo::exists(target) || !last
                            ? outside(last)
                            : QStringLiteral("a link that leads nowhere"));
                }
                m_folders.resize(1);
                target = below;
            }
            const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (parts.isEmpty() && last)
                return fail(why, notAFile);
            pending = parts + pending;
            continue;
        }
        if (error == ENOENT && last) {
            m_name = name;
            return true;
        }
        if (error == ENOENT)
            return fail(why, missing);
        if (error != EINVAL)
            return fail(why, systemError(error));
        if (last) {
            m_name = name;
            return true;
        }
        Descriptor next(openat(folder, QFile::encodeName(name).constData(),
            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isValid()) {
            // ENOTDIR and ELOOP: a file, or an entry that became a link since it was read.
            return fail(why,
                errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? missing
                                                                      : systemError(errno));
        }
        m_folders.push_back(std::move(next));
    }
    // Only a name made of "." and ".." alone ends without an entry.
    return fail(why, notAFile);
}

bool HomeEntry::inCodeFolder() const
{
    for (const Locations::VelkaronLocations key : {Locations::Scripts, Locations::Plugin}) {
        struct stat code
        {
        };
        if (stat(QFile::encodeName(Locations::path(key)).constData(), &code) != 0)
            continue;
        for (const Descriptor &folder : m_folders) {
            struct stat status
            {
            };
            if (fstat(folder.get(), &status) == 0 && sameFile(status, code))
                return true;
        }
    }
    return false;
}

bool HomeEntry::checkExisting(QString *why) const
{
    if (!S_ISREG(m_status.st_mode))
        return fail(why, QStringLiteral("not a regular file"));
    if (m_use != Use::Read && (m_status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return fail(why, QStringLiteral("an executable file"));
    return true;
}

Descriptor HomeEntry::open(QString *why)
{
    // Not blocking, so that a pipe swapped in cannot hold the caller up; a file is never
    // followed out of its folder.
    Descriptor file(openat(m_folders.back().get(), QFile::encodeName(m_name).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isValid()) {
        *why = errno == EACCES                  ? QStringLiteral("cannot be read")
            : errno == ENOENT || errno == ELOOP ? QStringLiteral("no such file")
                                                : systemError(errno);
        return Descriptor();
    }
    // What was opened is checked again: it may have been swapped since find().
    if (fstat(file.get(), &m_status) != 0) {
        *why = systemError(errno);
        return Descriptor();
    }
    if (!checkExisting(why))
        return Descriptor();
    const int flags = fcntl(file.get(), F_GETFL);
    if (flags < 0 || fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *why = systemError(errno);
        return Descriptor();
    }
    return file;
}

HomeEntry::~HomeEntry()
{
    // Its name before its lock.
    m_temporary.discard();
    m_temporaryFile = Descriptor();
}

bool HomeEntry::writeTemporary(
    const QByteArray &content, velkaron::SweptFolders *swept, QString *why)
{
    // No name, or a hidden one, which no page can name meanwhile.
    Descriptor temporary(m_temporary.create(m_folders.back().get(), swept));
    if (!temporary.isValid())
        return fail(why, systemError(errno));

    // Beyond the file-size limit the write fails rather than ending the process.
    const velkaron::WriteSignalGuard signalGuard;
    int error = 0;
    if (m_exists && fchmod(temporary.get(), m_status.st_mode & 0666) != 0)
        error = errno;
    if (error == 0)
        error = velkaron::writeAll(temporary.get(), content.constData(), content.size());
    if (error == 0 && fsync(temporary.get()) != 0)
        error = errno;
    if (error != 0) {
        m_temporary.discard();
        return fail(why, systemError(error));
    }
    m_temporaryFile = std::move(temporary);
    return true;
}

bool HomeEntry::replaceWithTemporary(QString *why)
{
    const int error = m_temporary.commit(m_temporaryFile.get(), QFile::encodeName(m_name));
    // Its name before its lock.
    m_temporaryFile = Descriptor();
    return error == 0 || fail(why, systemError(error));
}

} // namespace kandril
