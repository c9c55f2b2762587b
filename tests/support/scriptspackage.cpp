/*
 * Writes a package.xml of format 2 into a velkaron_scripts folder and adds both ROS variables to
 * the environment. It returns false if the folder or manifest cannot be made, and then leaves the
 * environment untouched.
 */
#include "scriptspackage.h"

#include <QDir>
#include <QFile>

namespace velkaron::test {

bool addScriptsPackage(QProcessEnvironment &environment, const QString &packagesFolder)
{
    const QString package = packagesFolder + QStringLiteral("/velkaron_scripts");
    if (!QDir().mkpath(package))
        return false;
    QFile manifest(package + QStringLiteral("/package.xml"));
    if (!manifest.open(QIODevice::WriteOnly))
        return false;
    manifest.write("<package format=\"2\"><name>velkaron_scripts</name><version>1.0.0</version>"
                   "<description>scripts</description><maintainer email=\"a@b.c\">a</maintainer>"
                   "<license>MIT</license></package>\n");
    manifest.close();
    // ROS_PACKAGE_PATH names the folder holding the package, not the package itself.
    environment.insert(QStringLiteral("ROS_PACKAGE_PATH"), packagesFolder);
    environment.insert(QStringLiteral("ROS_HOME"), packagesFolder + QStringLiteral("/.ros"));
    return true;
}

} // namespace velkaron::test
