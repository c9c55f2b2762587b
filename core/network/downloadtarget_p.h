#pragma once

// Private implementation of DownloadTarget; not part of the library's API.

#include "downloadtarget.h"

#include <QByteArray>
#include <QString>

#include <set>
#include <utility>

#include <sys/types.h>

class QFile;

class DownloadTargetPrivate
{
public:
    DownloadTargetPrivate() = default;
    virtual ~DownloadTargetPrivate();

    // Opens the folder, checks the target and opens `file` on a new temporary file there.
    QString create(QFile &file);
    // A temporary file without a name in the folder, locked; -1 when the system cannot make
    // one there, or could not give it a name later.
    int createUnnamed() const;
    // A new hidden temporary file in the folder, locked; -1 with errno set when none can be
    // made.
    int createNamed();
    // Removes the temporary files of the folder that no live process holds.
    void reclaim() const;
    // Gives the descriptor's unnamed file a hidden name of its own in the folder.
    int linkUnnamed(int descriptor);
    // Closes the folder and forgets the temporary file, removing its name unless it was
    // renamed.
    void release(bool renamed);

    QString path;
    // The target's folder, opened once: the temporary file and the target are named in it.
    int folder = -1;
    QByteArray name;
    // The temporary file's name in the folder; empty while it has none.
    QByteArray temporaryName;
    bool unnamedAllowed = true;
    // The folders whose dead temporary files this target has removed, by device and inode: a
    // new folder put in the place of one is another folder.
    std::set<std::pair<dev_t, ino_t>> swept;
    DownloadTarget *q_ptr = nullptr;
};
