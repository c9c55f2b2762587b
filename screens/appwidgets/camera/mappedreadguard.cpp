#include "mappedreadguard.h"

#include <cerrno>
#include <cstdint>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>

namespace {

using Range = MappedReadGuard::Range;

// The thread's innermost guard. A thread-specific value rather than a thread_local: reading it
// in the handler never allocates, also on a thread that never made a guard.
pthread_key_t innermost;
struct sigaction before;
std::once_flag installed;

bool isFault(const siginfo_t *info)
{
    // Raised by the kernel for an access, not sent by kill() or raise().
    return info->si_code > 0;
}

// What would have happened without this handler.
void passOn(int signal, siginfo_t *info, void *context)
{
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
        return;
    }
    if (before.sa_handler == SIG_IGN && !isFault(info))
        return;
    // The default action: for a fault, the access repeats on return and ends the process
    // as it would have; a sent signal is sent again.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    if (!isFault(info))
        raise(SIGBUS);
}

// The guarded range of this thread that holds the faulting address, or null.
Range *guardedRange(const siginfo_t *info)
{
    if (!isFault(info))
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (auto *range = static_cast<Range *>(pthread_getspecific(innermost)); range;
         range = range->outer) {
        if (address - reinterpret_cast<std::uintptr_t>(range->begin) < range->length)
            return range;
    }
    return nullptr;
}

void onBusError(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    Range *range = guardedRange(info);
    if (range
        && mmap(const_cast<char *>(range->begin), range->length, PROT_READ,
               MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1, 0)
            != MAP_FAILED) {
        // The read goes on in zeros.
        range->spoiled = 1;
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

void install()
{
    pthread_key_create(&innermost, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    // SA_NODEFER: a handler passed on to may raise the signal again from within.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &before);
}

} // namespace

MappedReadGuard::MappedReadGuard(const void *begin, std::size_t length)
{
    std::call_once(installed, install);
    m_range.begin = static_cast<const char *>(begin);
    m_range.length = length;
    m_range.outer = static_cast<Range *>(pthread_getspecific(innermost));
    pthread_setspecific(innermost, &m_range);
}

MappedReadGuard::~MappedReadGuard()
{
    pthread_setspecific(innermost, m_range.outer);
}

bool MappedReadGuard::spoiled() const
{
    return m_range.spoiled != 0;
}
