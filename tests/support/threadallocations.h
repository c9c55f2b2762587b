#pragma once

#include <QtGlobal>

namespace velkaron::test {

/*
 * The bytes that the thread which made the object allocates while it lives, whatever the
 * other threads do meanwhile: the work a thread did, where heapInUse() tells what the whole
 * process kept. Counted through AddressSanitizer's allocation hooks; in a build without it
 * nothing is counted (counts() is false). One object at a time in a thread.
 */
class ThreadAllocations
{
public:
    ThreadAllocations();
    ~ThreadAllocations();
    ThreadAllocations(const ThreadAllocations &) = delete;
    ThreadAllocations &operator=(const ThreadAllocations &) = delete;

    // Whether this build counts.
    static bool counts();
    qint64 bytes() const { return m_bytes; }

private:
    qint64 m_bytes = 0;
};

} // namespace velkaron::test
