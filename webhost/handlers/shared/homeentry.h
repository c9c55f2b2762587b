#pragma once

// Not part of the library's interface: how homefiles.cpp reaches a file of the home folder.

#include <QString>
#include <QStringList>

#include <vector>

#include <sys/stat.h>

namespace kandril {

// A file descriptor closed with its owner.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    { }
    ~Descriptor();
    Descriptor(Descriptor &&other) noexcept
        : m_fd(other.release())
    { }
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd;
};

/*
 * An entry of the robot's home folder, reached from a descriptor of the home folder one
 * component at a time: every folder is opened without following a link, and a link on the
 * way is read and followed by the walk itself, which checks its target as it checks a name
 * (no hidden component, never above the home folder). The folder found stays open, so what
 * is read or written there is what the checks saw, whatever is renamed or linked meanwhile.
 *
 * The reasons it gives are the texts homefiles.h promises after the name.
 */
class HomeEntry
{
public:
    enum class Use { Load, Save, Read };

    // Finds the entry of the components below the home folder, whose canonical path comes
    // first in `homes` and its other names (which absolute links may use) after it: the
    // folders on the way are checked (no code folder for Load and Save), and an existing
    // entry must be a regular file (not executable for Load and Save). Load and Read need
    // the file to exist. False with the reason in `why`.
    bool find(const QStringList &homes, const QStringList &components, Use use, QString *why);

    // Load and Read, after find(): the file opened read-only and checked once more as
    // opened, or an invalid descriptor with the reason in `why`.
    Descriptor open(QString *why);

    // Save, after find(): writes the content to a temporary file of the folder found and puts
    // it in the entry's place there; the entry keeps its permissions and an old file stays
    // whole when anything fails. False with the failure in `why`.
    bool write(const QByteArray &content, QString *why) const;

private:
    bool walk(const QStringList &homes, QStringList pending, QString *why);
    bool inCodeFolder() const;
    bool checkExisting(QString *why) const;

    Use m_use = Use::Load;
    // The folders from the home folder down to the one holding the entry.
    std::vector<Descriptor> m_folders;
    QString m_name;
    bool m_exists = false;
    bool m_reachedByLink = false;
    struct stat m_status
    {
    };
};

} // namespace kandril
