#pragma once

// Not part of the library's interface: how homefiles.cpp reaches a file of the home folder.

#include <qtvelkaron/foldertemporary.h>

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

    HomeEntry() = default;
    // A temporary written and not put in the entry's place is removed.
    ~HomeEntry();
    HomeEntry(const HomeEntry &) = delete;
    HomeEntry &operator=(const HomeEntry &) = delete;

    // Finds the entry of the components below the home folder, whose canonical path comes
    // first in `homes` and its other names (which absolute links may use) after it: the
    // folders on the way are checked (no code folder for Load and Save), and an existing
    // entry must be a regular file (not executable for Load and Save). Load and Read need
    // the file to exist. False with the reason in `why`.
    bool find(const QStringList &homes, const QStringList &components, Use use, QString *why);

    // Load and Read, after find(): the file opened read-only and checked once more as
    // opened, or an invalid descriptor with the reason in `why`.
    Descriptor open(QString *why);

    // Save, after find(): writes the content, synced, to a new temporary file of the folder
    // found (velkaron::FolderTemporary: no name until it is put in place, so that a process
    // killed meanwhile leaves nothing), with the permissions of the entry when it exists; the
    // folder's dead temporaries are removed first unless `swept` has looked through it. False
    // with the failure in `why`, nothing left behind.
    bool writeTemporary(const QByteArray &content, velkaron::SweptFolders *swept, QString *why);

    // After writeTemporary(): puts the temporary in the entry's place in that same folder. False
    // with the failure in `why`: the temporary is removed, an old file stays whole.
    bool replaceWithTemporary(QString *why);

private:
    bool walk(const QStringList &homes, QStringList pending, QString *why);
    bool inCodeFolder() const;
    bool checkExisting(QString *why) const;

    Use m_use = Use::Load;
    // The folders from the home folder down to the one holding the entry.
    std::vector<Descriptor> m_folders;
    QString m_name;
    // The temporary writeTemporary() left in the last folder, and its descriptor, open until
    // the temporary is put in place or dropped.
    velkaron::FolderTemporary m_temporary {QByteArrayLiteral(".velkaron-save-")};
    Descriptor m_temporaryFile;
    bool m_exists = false;
    bool m_reachedByLink = false;
    struct stat m_status
    {
    };
};

} // namespace kandril
