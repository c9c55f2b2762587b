/*
 * Checks that kandril::homeFileToLoad, homeFileToSave and homeFileToRead turn a file name from the
 * page into an absolute path under the home folder, or into an empty string plus a refusal text.
 * initTestCase builds real files and links under the home folder and beside it. names_data pairs
 * each name and use with the expected relative path or refusal reason. names calls the function
 * that matches the use and compares the result. main must set CMAKE_PREFIX_PATH before anything
 * reads Locations, because initTestCase checks that the plugin folder sits inside the home.
 */
#include "homefiles.h"

#include <qtvelkaron/locations.h>

#include <QDir>
#include <QFile>
#include <QtTest>

/*
 * File names from the page, confined to the robot's home folder. The fixture has a picture,
 * hidden files, an executable, links out of the home folder and inside it, a folder next to
 * the home whose name starts with the home's, and the plugin folder inside the home.
 */
class tst_HomeFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();

private:
    QString m_home;
};

namespace {

// Picks which of the three functions names() calls; Q_DECLARE_METATYPE below lets it serve as a
// test data column.
enum Use { Load, Save, Read };

// Creates missing parent folders first, so nested fixture paths such as .ssh/key open. A failed
// QVERIFY here only returns from this helper, so initTestCase goes on.
void write(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

Q_DECLARE_METATYPE(Use)

void tst_HomeFiles::initTestCase()
{
    m_home = QDir::homePath();
    // root is the home's parent. For a home of /home/u, root is /home and the sibling written
    // below is /home/u2, which shares the text prefix /home/u yet lies outside the home.
    const QString root = QFileInfo(m_home).absolutePath();
    QCOMPARE(Locations::path(Locations::Home), m_home);
    QCOMPARE(Locations::path(Locations::Plugin), m_home + QStringLiteral("/robot/plugin"));

    write(m_home + QStringLiteral("/pictures/photo.png"));
    write(m_home + QStringLiteral("/.bashrc"));
    write(m_home + QStringLiteral("/.ssh/key"));
    write(m_home + QStringLiteral("/run.sh"));
    // The owner's execute bit makes run.sh the executable that Load and Save must refuse.
    QVERIFY(QFile::setPermissions(m_home + QStringLiteral("/run.sh"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    write(m_home + QStringLiteral("/robot/plugin/module.so"));
    write(root + QStringLiteral("/outside/secret.txt"));
    write(m_home + QStringLiteral("2/x.txt"));
    QVERIFY(QFile::link(
        root + QStringLiteral("/outside/secret.txt"), m_home + QStringLiteral("/link-out")));
    QVERIFY(QFile::link(root + QStringLiteral("/outside"), m_home + QStringLiteral("/linked-dir")));
    QVERIFY(QFile::link(
        m_home + QStringLiteral("/pictures/photo.png"), m_home + QStringLiteral("/link-in")));
    // The target new.txt is never created, so this link leads nowhere; Save must refuse it rather
    // than create a file outside the home.
    QVERIFY(QFile::link(
        root + QStringLiteral("/outside/new.txt"), m_home + QStringLiteral("/dangling")));
}

void tst_HomeFiles::names_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path"); // below the home folder; empty: refused
    QTest::addColumn<QString>("reason");

    // Builds the absolute names of the Save and Read rows, which must map back to the same
    // relative path or be refused.
    const QString home = QDir::homePath();
    const auto row = [](const char *title, Use use, const QString &name, const char *path,
                         const char *reason = "") {
        QTest::newRow(title) << use << name << QString::fromLatin1(path)
                             << QString::fromLatin1(reason);
    };

    row("load picture", Load, "pictures/photo.png", "pictures/photo.png");
    row("load with a leading separator", Load, "/pictures/photo.png", "pictures/photo.png");
    row("load through a link inside", Load, "link-in", "link-in");
    row("load ../", Load, "../outside/secret.txt", "", "\"..\" in the name");
    row("load a/../../x", Load, "a/../../x", "", "\"..\" in the name");
    // For Load, a leading separator is read relative to the home, so /etc/passwd looks for a file
    // under the home and fails as missing, not as outside.
    row("load /etc/passwd stays in the home", Load, "/etc/passwd", "", "no such file");
    row("load .bashrc", Load, ".bashrc", "", "hidden file or folder");
    row("load .ssh/key", Load, ".ssh/key", "", "hidden file or folder");
    row("load a link out", Load, "link-out", "", "leads outside the home folder");
    row("load through a linked folder", Load, "linked-dir/secret.txt", "",
        "leads outside the home folder");
    row("load nothing", Load, "", "", "no file name");
    row("load an executable", Load, "run.sh", "", "an executable file");
    row("load a folder", Load, "pictures", "", "not a regular file");
    row("load the robot's code", Load, "robot/plugin/module.so", "",
        "in a folder of the robot's code");
    row("load a control character", Load, "pic\ntures/photo.png", "",
        "control character in the name");

    row("save new", Save, "new.png", "new.png");
    row("save over a picture", Save, "pictures/photo.png", "pictures/photo.png");
    row("save absolute inside", Save, home + "/pictures/new.png", "pictures/new.png");
    // Save, unlike Load, treats an absolute name as absolute, so /etc/x is outside the home.
    row("save /etc/x", Save, "/etc/x", "", "outside the home folder");
    row("save in the home's sibling", Save, home + "2/x.txt", "", "outside the home folder");
    row("save ../x", Save, "../x", "", "\"..\" in the name");
    row("save a/../../x", Save, "a/../../x", "", "\"..\" in the name");
    row("save .bashrc", Save, ".bashrc", "", "hidden file or folder");
    row("save hidden below an absolute home", Save, home + "/.ssh/authorized_keys", "",
        "hidden file or folder");
    row("save through a link out", Save, "link-out", "", "leads outside the home folder");
    row("save into a linked folder", Save, "linked-dir/new.txt", "", "outside the home folder");
    row("save through a link to nowhere", Save, "dangling", "", "a link that leads nowhere");
    row("save into a missing folder", Save, "missing/x", "", "its folder does not exist");
    row("save over an executable", Save, "run.sh", "", "an executable file");
    row("save into the robot's code", Save, "robot/plugin/new.so", "",
        "in a folder of the robot's code");
    row("save nothing", Save, "", "", "no file name");
    // A trailing separator leaves no file part, so it is refused like an empty name.
    row("save a folder name", Save, "pictures/", "", "no file name");

    row("read picture", Read, "pictures/photo.png", "pictures/photo.png");
    row("read absolute inside", Read, home + "/pictures/photo.png", "pictures/photo.png");
    row("read /etc/passwd", Read, "/etc/passwd", "", "outside the home folder");
    row("read a link out", Read, "link-out", "", "leads outside the home folder");
    row("read a folder", Read, "pictures", "", "not a regular file");
    row("read hidden", Read, ".ssh/key", "", "hidden file or folder");
    row("read missing", Read, "missing.txt", "", "no such file");
    // Only Read accepts the plugin folder; Load and Save refuse the same name.
    row("read the robot's code", Read, "robot/plugin/module.so", "robot/plugin/module.so");
}

void tst_HomeFiles::names()
{
    QFETCH(Use, use);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, reason);

    QString refusal;
    const QString got = use == Load ? kandril::homeFileToLoad(name, &refusal)
        : use == Save               ? kandril::homeFileToSave(name, &refusal)
                                    : kandril::homeFileToRead(name, &refusal);
    if (path.isEmpty()) {
        QVERIFY2(got.isEmpty(), qPrintable(got));
        // Only the tail after ": " is fixed, so the text before it may vary. The newline check
        // keeps a name with a control character from breaking the refusal into two log lines.
        QVERIFY2(refusal.endsWith(QStringLiteral(": ") + reason), qPrintable(refusal));
        QVERIFY(!refusal.contains(QLatin1Char('\n')));
    } else {
        // An accepted name must come back absolute. For example, Load of "/pictures/photo.png"
        // gives m_home + "/pictures/photo.png".
        QCOMPARE(got, m_home + QLatin1Char('/') + path);
    }
}

int main(int argc, char *argv[])
{
    // The plugin folder inside the home folder, before the folder table is built.
    qputenv("CMAKE_PREFIX_PATH", QFile::encodeName(QDir::homePath() + QStringLiteral("/robot")));
    // Created only after qputenv, so the prefix path is in place before the test runs.
    QCoreApplication app(argc, argv);
    tst_HomeFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_homefiles.moc"
