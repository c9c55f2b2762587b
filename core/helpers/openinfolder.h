#pragma once

#include "velkaron_export.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace velkaron {

/*
 * Entries of a folder held open as a descriptor, reached by one name each and never through a
 * symbolic link: whatever is renamed or linked meanwhile, what is opened is the entry of that
 * folder, so nothing outside it is read, written or made. A name that is not one entry of the
 * folder (empty, ".", "..", or holding a '/') is refused. Both give the new descriptor, closed
 * on exec, or -1 with the reason in *why.
 */

// The folder `name` in `folder`, made first (with `mode`) when `create` and missing, as an
// O_PATH descriptor to open its entries at.
VELKARON_EXPORT int openFolderIn(
    int folder, const QByteArray &name, bool create, mode_t mode, QString *why);

// The regular file `name` in `folder`, opened with `flags` (open(2)'s access mode, O_CREAT,
// O_EXCL, O_APPEND, O_TRUNC, O_NONBLOCK) and made with `mode`. A pipe, device or folder is
// refused, and never waited for: a pipe without a reader holds the caller up no more than a
// file does.
VELKARON_EXPORT int openFileIn(
    int folder, const QByteArray &name, int flags, mode_t mode, QString *why);

} // namespace velkaron
