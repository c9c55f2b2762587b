#pragma once

// A small disk of a test's own, for what a full disk does to the code under test.

#include <QString>

namespace velkaron::test {

/*
 * A file system of its own at folder, of the given size, seen by this process and its
 * children only: a mount namespace whose mounts reach no other, or where that takes a
 * privilege this process lacks, a user namespace of its own as well. Call it while the process
 * has a single thread (before the QCoreApplication), as a user namespace requires. False with
 * the reason when the system gives no such namespace; where "/" is no mount point (a chroot
 * into a plain folder) no mount can be made private, and a mount made here could reach the
 * system's namespace: none is made.
 */
bool privateSmallDisk(const QString &folder, int megabytes, QString *error);

// The bytes free for this user on the disk of the folder; -1 when it cannot be told.
qint64 freeBytes(const QString &folder);

} // namespace velkaron::test
