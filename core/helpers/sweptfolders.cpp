/*
 * Records device and inode pairs in a mutex-guarded set; add reports whether the pair was new.
 */
#include "sweptfolders.h"
#include "sweptfolders_p.h"

namespace velkaron {

SweptFolders::SweptFolders()
    : d_ptr(new SweptFoldersPrivate)
{ }

SweptFolders::~SweptFolders() = default;

bool SweptFolders::add(dev_t device, ino_t inode)
{
    const std::lock_guard<std::mutex> lock(d_ptr->mutex);
    return d_ptr->folders.insert({device, inode}).second;
}

} // namespace velkaron
