#pragma once

// Private implementation of SweptFolders; not part of the library's API.

#include "sweptfolders.h"

#include <mutex>
#include <set>
#include <utility>

namespace velkaron {

class SweptFoldersPrivate
{
public:
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> folders;
};

} // namespace velkaron
