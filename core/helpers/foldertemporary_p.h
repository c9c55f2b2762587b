#pragma once

// Private implementation of FolderTemporary; not part of the library's API.

#include "foldertemporary.h"

#include <QByteArray>

namespace velkaron {

class FolderTemporaryPrivate
{
public:
    // Whether the name is one this object gives its files, and only those: the prefix and
    // exactly 16 lower-case hexadecimal digits. A user's own file of a looser shape
    // (".download-cafe") is not one.
    bool isTemporaryName(const char *name) const;
    QByteArray newTemporaryName() const;
    // A file without a name in the folder, locked; -1 when the system cannot make one there,
    // or could not give it a name later.
    int createUnnamed() const;
    // A new hidden file in the folder, locked; -1 with errno set when none can be made.
    int createNamed();
    // Removes the files of the folder that no live process holds.
    void reclaim() const;
    // Gives the descriptor's unnamed file a hidden name of its own in the folder.
    int linkUnnamed(int descriptor);

    QByteArray prefix;
    // The folder of the file, the caller's: the file and its name are made in it.
    int folder = -1;
    // The file's hidden name in the folder; empty while it has none.
    QByteArray temporaryName;
    bool unnamedAllowed = true;
};

} // namespace velkaron
