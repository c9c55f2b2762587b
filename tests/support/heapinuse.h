#pragma once

#include <QtGlobal>

namespace velkaron::test {

// The bytes the process's allocations hold now. A block freed stops counting at once, though
// the allocator may keep its pages (the sanitizer build's quarantine keeps hundreds of
// mebibytes), so that a test tells memory a run kept from memory the allocator kept.
qint64 heapInUse();

} // namespace velkaron::test
