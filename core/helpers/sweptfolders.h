#pragma once

#include "velkaron_export.h"

#include <memory>

#include <sys/types.h>

namespace velkaron {

class SweptFoldersPrivate;

/*
 * The folders one owner of temporary files (FolderTemporary) has looked through for the dead
 * ones, by device and inode. Dead temporary files come only from processes killed before, and
 * a folder of many files would cost a listing at every file: an owner looks through a folder
 * once. A folder put in the place of one is another folder. May be used from any thread.
 */
class VELKARON_EXPORT SweptFolders
{
public:
    SweptFolders();
    ~SweptFolders();

    // Whether the folder is new to the record, which holds it from now on.
    bool add(dev_t device, ino_t inode);

private:
    SweptFolders(const SweptFolders &) = delete;
    SweptFolders &operator=(const SweptFolders &) = delete;

    std::unique_ptr<SweptFoldersPrivate> d_ptr;
};

} // namespace velkaron
