/*
 * Checks the location table by running a child process that prints every key's path, so each
 * test's environment is read by a fresh process. The child looks up one path, then changes
 * CMAKE_PREFIX_PATH and prints keys 0 to 19, showing that the change has no effect. runTable turns
 * the child's "key=path" lines into a map. The tests compare that map with the paths the
 * environment implies and check that the folders exist.
 */
#include "childprocess.h"
#include "locations.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <unistd.h>

// Prints the table, one "key=path" line per key 0..19, after a second look-up with a changed
// CMAKE_PREFIX_PATH: the table is read once per process.
VELKARON_TEST_CHILD(printTable)
{
    // Without a prefix the plugin folder lies at the file-system root, which the table
    // creates when it may: a test run as root must not, so it looks as nobody.
    if (argc > 1 && qstrcmp(argv[1], "--as-nobody") == 0 && geteuid() == 0) {
        // The group is dropped before the user, since a process that is no longer root cannot
        // change its group; exit code 3 tells the parent the drop failed.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 3;
    }
    // This first look-up reads the environment before the change below.
    Locations::path(Locations::Home);
    qputenv("CMAKE_PREFIX_PATH", "/changed/after/first/use");
    // Each integer 0..19 is cast to the enum, key 19 included.
    for (int key = 0; key <= 19; ++key) {
        const QString path = Locations::path(Locations::VelkaronLocations(key));
        std::printf("%d=%s\n", key, qPrintable(path));
    }
    return 0;
}

class TestLocations : public QObject
{
    Q_OBJECT

private slots:
    void tableAndFolders();
    void unsetPrefixGivesRootPluginFolder();

private:
    static QMap<int, QString> runTable(const QProcessEnvironment &environment,
                                       const QStringList &arguments = {});
};

QMap<int, QString> TestLocations::runTable(const QProcessEnvironment &environment,
                                           const QStringList &arguments)
{
    const auto result = velkaron::test::runChild(QStringLiteral("printTable"), arguments, environment);
    // QVERIFY and QCOMPARE return from the function they are in, which must return void; on a
    // failure the lambda returns, the test is marked failed and parsing goes on.
    [&] {
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
    }();
    QMap<int, QString> table;
    for (const QByteArray &line : result.standardOutput.split('\n')) {
        const int separator = line.indexOf('=');
        // Skips lines with no '=' or with nothing before it; a path is everything after the first
        // '='.
        if (separator > 0)
            table.insert(line.left(separator).toInt(), QString::fromLocal8Bit(line.mid(separator + 1)));
    }
    return table;
}

void TestLocations::tableAndFolders()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.filePath(QStringLiteral("home"));
    const QString packages = root.filePath(QStringLiteral("ros"));
    const QString scriptsPackage = packages + QStringLiteral("/velkaron_scripts");
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(scriptsPackage));
    // A package manifest named velkaron_scripts, found through ROS_PACKAGE_PATH, gives key 6 its
    // scripts folder.
    QFile manifest(scriptsPackage + QStringLiteral("/package.xml"));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write("<package format=\"2\"><name>velkaron_scripts</name><version>1.0.0</version>"
                   "<description>scripts</description><maintainer email=\"a@b.c\">a</maintainer>"
                   "<license>MIT</license></package>\n");
    manifest.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("TMPDIR"), root.path());
    // Two prefixes: the plugin folder is expected under the first one, "a".
    environment.insert(QStringLiteral("CMAKE_PREFIX_PATH"),
                       root.filePath(QStringLiteral("a")) + QLatin1Char(':') + root.filePath(QStringLiteral("b")));
    environment.insert(QStringLiteral("ROS_PACKAGE_PATH"), packages);
    environment.insert(QStringLiteral("ROS_HOME"), root.filePath(QStringLiteral("roshome")));

    const QMap<int, QString> table = runTable(environment);
    const QString appHome = home + QStringLiteral("/.velkaron");
    const QMap<int, QString> expected{
        {0, home},
        {1, root.path()},
        {2, appHome},
        {3, appHome + QStringLiteral("/resources")},
        {4, appHome + QStringLiteral("/log")},
        {5, root.filePath(QStringLiteral("a")) + QStringLiteral("/plugin")},
        {6, scriptsPackage + QStringLiteral("/scripts")},
        {7, appHome + QStringLiteral("/faces")},
        {8, home + QStringLiteral("/Music")},
        {9, home + QStringLiteral("/Pictures")},
        {10, home + QStringLiteral("/Pictures/Photo")},
        {11, home + QStringLiteral("/Videos")},
        {12, home + QStringLiteral("/Pictures/Photo/borders")},
        {13, home + QStringLiteral("/Videos/Recorder")},
        {14, home + QStringLiteral("/Documents/PeopleInfo")},
        {15, home + QStringLiteral("/Documents")},
        {16, appHome + QStringLiteral("/resources/answers")},
        {17, appHome + QStringLiteral("/resources/promo_text")},
        {18, appHome + QStringLiteral("/resources/hello")},
        {19, QString()},
    };
    // Every key must match; keys 0 to 18 must also exist as folders, and key 19 is expected empty.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(table.value(it.key()), it.value());
        if (it.key() <= 18)
            QVERIFY2(QFileInfo(it.value()).isDir(), qPrintable(it.value()));
    }
}

void TestLocations::unsetPrefixGivesRootPluginFolder()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a prefix the plugin folder is expected at the root, and with no package found the
    // scripts folder too.
    environment.remove(QStringLiteral("CMAKE_PREFIX_PATH"));
    environment.insert(QStringLiteral("ROS_PACKAGE_PATH"), QStringLiteral("/nonexistent"));
    // Makes a child run as root drop to an unprivileged user, so it cannot create folders at the
    // root.
    const QMap<int, QString> table = runTable(environment, {QStringLiteral("--as-nobody")});
    QCOMPARE(table.value(Locations::Plugin), QStringLiteral("/plugin"));
    QCOMPARE(table.value(Locations::Scripts), QStringLiteral("/scripts"));
}

VELKARON_TEST_MAIN(TestLocations)
#include "tst_locations.moc"
