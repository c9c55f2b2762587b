#include "writesignalguard.h"

#include <csignal>
#include <mutex>

#include <unistd.h>

namespace {

constexpr int writeSignals[] = {SIGXFSZ, SIGPIPE};

// Guards this thread is in. Initial-exec: the handler reads it, and a dynamic TLS access
// could allocate there.
__attribute__((tls_model("initial-exec"))) thread_local volatile sig_atomic_t guardDepth = 0;

void onWriteSignal(int signal, siginfo_t *info, void *)
{
    // The kernel raises a failed write's signal in the writing thread as a signal the process
    // sent itself.
    if (guardDepth > 0 && info && info->si_code == SI_USER && info->si_pid == getpid())
        return;
    struct sigaction defaultAction
    {
    };
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    // Delivered as soon as the handler returns, with the default action.
    raise(signal);
}

void installHandlers()
{
    for (const int signal : writeSignals) {
        struct sigaction current
        {
        };
        if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0
            || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action
        {
        };
        action.sa_sigaction = onWriteSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

velkaron::WriteSignalGuard::WriteSignalGuard()
{
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    guardDepth = guardDepth + 1;
}

velkaron::WriteSignalGuard::~WriteSignalGuard()
{
    guardDepth = guardDepth - 1;
}
