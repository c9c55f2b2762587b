#pragma once

#include "velkaron_export.h"

#include <QByteArray>

#include <memory>

namespace velkaron {

class FolderTemporaryPrivate;
class SweptFolders;

/*
 * A new file written in a folder held open as a descriptor, which takes its name in that
 * folder only when committed: a writer that fails, or drops the file, leaves an old file of
 * that name as it was, and a process killed before the commit leaves nothing behind.
 *
 * The file has no name until it is committed (O_TMPFILE). Where the file system cannot make
 * such a file, and for the instant of the commit, it has a hidden name of its own: the prefix
 * and exactly 16 lower-case hexadecimal digits, the file locked with flock() while its process
 * lives. Making a file in a folder first removes from it the files of exactly that name form
 * that no live process holds (regular files of this user with a single link, and nothing
 * else, nor anything put in the place of one meanwhile), once per folder of the record given.
 *
 * The descriptor create() gives belongs to the caller, who closes it only after commit() or
 * discard(): the name goes before the lock, so that nobody takes a live file for a dead one.
 */
class VELKARON_EXPORT FolderTemporary
{
public:
    // Hidden names begin with the prefix (".download-").
    explicit FolderTemporary(const QByteArray &prefix);
    // Discards a file not committed.
    ~FolderTemporary();

    /*
     * A new file in the folder, a descriptor the caller keeps open until commit() or
     * discard(); the folder's dead files are removed first when `swept` has not looked
     * through it yet. The file's descriptor, write-only and locked, or -1 with errno set. A
     * file made before and not committed is discarded.
     */
    int create(int folder, SweptFolders *swept);
    // Gives the file, open as `descriptor`, the name in its folder in place of whatever has
    // it (a link is replaced, never followed); nothing is synced. 0, or the error (an errno
    // value); the file's hidden name is gone either way.
    int commit(int descriptor, const QByteArray &name);
    // Removes the file's hidden name, if it has one.
    void discard();

    // Whether a file may be one without a name (the default). Off, it is always a named one,
    // as on a file system that cannot make the other kind.
    void setUnnamedAllowed(bool allowed);

private:
    FolderTemporary(const FolderTemporary &) = delete;
    FolderTemporary &operator=(const FolderTemporary &) = delete;

    std::unique_ptr<FolderTemporaryPrivate> d_ptr;
};

} // namespace velkaron
