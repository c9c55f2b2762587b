#include "threadallocations.h"

#include "addresssanitizer.h"

#ifdef VELKARON_TEST_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// The count of the calling thread's object. The hook reads it in every allocation of every
// thread: a plain pointer, reached without allocating.
thread_local qint64 *counted = nullptr;

#ifdef VELKARON_TEST_ADDRESS_SANITIZER
void countAllocation(const volatile void *, size_t size)
{
    if (counted)
        *counted += qint64(size);
}

void countNoFree(const volatile void *)
{ }

// Before main(), as the sanitizer asks: no other thread runs yet.
const bool hooksInstalled
    = __sanitizer_install_malloc_and_free_hooks(countAllocation, countNoFree) != 0;
#else
const bool hooksInstalled = false;
#endif

} // namespace

velkaron::test::ThreadAllocations::ThreadAllocations()
{
    if (hooksInstalled)
        counted = &m_bytes;
}

velkaron::test::ThreadAllocations::~ThreadAllocations()
{
    if (counted == &m_bytes)
        counted = nullptr;
}

bool velkaron::test::ThreadAllocations::counts()
{
    return hooksInstalled;
}
