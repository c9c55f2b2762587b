#pragma once

#include "velkaron_export.h"

#include <QtGlobal>

namespace velkaron {

/*
 * Writes the whole of data to the descriptor, however system calls cut it and signals
 * interrupt it. 0, or the error (an errno value) that stopped it: EIO for a write that took
 * nothing. When given, *written is set to the bytes written before it stopped.
 */
VELKARON_EXPORT int writeAll(
    int descriptor, const char *data, qsizetype size, qsizetype *written = nullptr);

} // namespace velkaron
