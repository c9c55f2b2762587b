#pragma once

// Internal to the library: reading a shared mapping that another process may shrink.

#include <csignal>
#include <cstddef>

/*
 * A read of a shared mapping past the end of its object raises SIGBUS, and the object's
 * writer may shrink it at any moment, also between a look at its size and the read. While a
 * guard lives, such a fault inside its range on the guard's thread puts zero pages in place
 * of the whole range and the read goes on; spoiled() then tells the caller to drop what it
 * read and to map the object anew. Every other SIGBUS goes to the handler installed before.
 *
 * The first guard installs a process-wide SIGBUS handler (once); a handler a host installs
 * later without passing faults on leaves reads unguarded. Guards nest on a thread.
 */
class MappedReadGuard
{
public:
    // `begin` as mmap returned it (page-aligned), `length` the mapping's length.
    MappedReadGuard(const void *begin, std::size_t length);
    ~MappedReadGuard();
    MappedReadGuard(const MappedReadGuard &) = delete;
    MappedReadGuard &operator=(const MappedReadGuard &) = delete;

    // True once a read found the object shorter than the range: the range now reads zeros.
    bool spoiled() const;

    // What the SIGBUS handler looks at: the thread's innermost guard, and the one around it.
    struct Range
    {
        const char *begin = nullptr;
        std::size_t length = 0;
        volatile std::sig_atomic_t spoiled = 0;
        Range *outer = nullptr;
    };

private:
    Range m_range;
};
