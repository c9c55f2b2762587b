/*
 * Loops over write until every byte is out, retrying when a signal interrupts it.
 */
#include "writeall.h"

#include <cerrno>

#include <unistd.h>

int velkaron::writeAll(int descriptor, const char *data, qsizetype size, qsizetype *written)
{
    qsizetype done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t taken = ::write(descriptor, data + done, size_t(size - done));
        if (taken < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would loop forever, so it stops with EIO.
        if (taken <= 0) {
            error = taken < 0 ? errno : EIO;
            break;
        }
        done += taken;
    }
    if (written)
        *written = done;
    return error;
}
