#pragma once

// The folder table asks ROS for the package "velkaron_scripts"; without one, rospack prints
// an error on standard error. Tests that read a child's standard error byte for byte give it
// a package of its own.

#include <QProcessEnvironment>
#include <QString>

namespace velkaron::test {

// Writes a minimal "velkaron_scripts" package under packagesFolder and points
// ROS_PACKAGE_PATH (and ROS_HOME, rospack's cache) of the environment there.
bool addScriptsPackage(QProcessEnvironment &environment, const QString &packagesFolder);

} // namespace velkaron::test
