#pragma once

// Who holds a camera area. Every camera test of a machine shares "/ImageSharedMemory", also
// those of other runs: a test that finds it held by a process it did not start says so at
// once, and never removes or writes that area.

#include <QString>

namespace velkaron::test {

// The processes that have the area (a name with its leading "/") open or mapped, other than
// this program and the processes it started: one line naming them, for a test's failure;
// empty when there are none or the area does not exist.
QString foreignAreaHolders(const QString &name);

// Makes the area this test's to create: the line of foreignAreaHolders() when another
// process holds it, else empty, after removing what a killed writer left.
QString claimArea(const QString &name);

} // namespace velkaron::test
