#pragma once

#include "velkaron_export.h"

#include <QtGlobal>

namespace velkaron {

/*
 * Lets this thread's writes fail instead of ending the process. While it lives, a write
 * beyond the file-size limit (`ulimit -f`) fails with EFBIG instead of ending the process with
 * SIGXFSZ, and a write to a pipe or socket whose reader is gone fails with EPIPE instead of
 * ending it with SIGPIPE. Those signals raised by anything else (another thread's write, a
 * write of this thread outside a guard, another process) end the process as before.
 *
 * It covers the system calls made while it lives: a QFile or QSaveFile writes its buffer at
 * flush(), close() or commit() and when it is destroyed, which must happen within the guard
 * too.
 *
 * The first guard of the process gives each of the two signals whose action is the default
 * a handler of the libraries: it lets a guarded write's signal pass and ends the process for
 * any other, as the default action does (a program started later gets the default again).
 * A signal the program ignores, or handles itself, is left to it. After that a guard costs no
 * system call, which matters around every log line.
 */
class VELKARON_EXPORT WriteSignalGuard
{
public:
    WriteSignalGuard();
    ~WriteSignalGuard();

private:
    Q_DISABLE_COPY(WriteSignalGuard)
};

} // namespace velkaron
