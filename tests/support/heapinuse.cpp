/*
 * Reports the heap bytes in use: under AddressSanitizer from its allocator, otherwise the sum of
 * glibc mallinfo2's in-use chunk bytes and mmapped bytes.
 */
#include "heapinuse.h"

#include "addresssanitizer.h"

#ifdef VELKARON_TEST_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

qint64 velkaron::test::heapInUse()
{
#ifdef VELKARON_TEST_ADDRESS_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = mallinfo2();
    return qint64(heap.uordblks + heap.hblkhd);
#endif
}
