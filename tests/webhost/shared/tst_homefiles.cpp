#include "childprocess.h"
#include "entryswapper.h"
#include "filesizelimit.h"
#include "homefiles.h"
#include "homefilesave.h"
#include "nounnamedfiles.h"
#include "testfiles.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaron/sweptfolders.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <sys/stat.h>

using velkaron::test::fileContent;
using velkaron::test::folderContents;

// Saves 64 bytes as "pictures/photo.png" of the home beyond a file-size limit of 8 bytes,
// with SIGXFSZ at its default action, on a file system without unnamed files when argument 1
// is "named"; prints why it failed.
VELKARON_TEST_CHILD(saveBeyondTheLimit)
{
    velkaron::test::noUnnamedFiles = qstrcmp(argv[argc - 1], "named") == 0;
    QCoreApplication app(argc, argv);
    QString reason;
    const velkaron::test::FileSizeLimit limit(8);
    if (!limit.isSet()
        || kandril::saveHomeFile(QStringLiteral("pictures/photo.png"), QByteArray(64, 'n'), &reason)
            != kandril::HomeSave::Failed)
        return 3;
    std::printf("%s", qPrintable(reason));
    return 0;
}

/*
 * File names from the page, confined to the robot's home folder. The fixture has a picture,
 * hidden files, an executable, links out of the home folder and inside it, links to what a
 * name may not reach, a pipe, a folder next to the home whose name starts with the home's,
 * and the plugin folder inside the home. Files are opened and written where they were
 * checked, also while another thread swaps folders and files for links out of the home.
 */
class tst_HomeFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();
    void saves();
    void aFailedSaveKeepsTheOldFile_data();
    void aFailedSaveKeepsTheOldFile();
    void aSaveInTwoSteps_data();
    void aSaveInTwoSteps();
    void aSaveRemovesDeadTemporaries();
    void swappedEntriesStayInTheHome();

private:
    QString m_home;
};

namespace {

enum Use { Load, Save, Read };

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
    const QString root = QFileInfo(m_home).absolutePath();
    QCOMPARE(Locations::path(Locations::Home), m_home);
    QCOMPARE(Locations::path(Locations::Plugin), m_home + QStringLiteral("/robot/plugin"));

    write(m_home + QStringLiteral("/pictures/photo.png"));
    write(m_home + QStringLiteral("/.bashrc"));
    write(m_home + QStringLiteral("/.ssh/key"));
    write(m_home + QStringLiteral("/run.sh"));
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
    QVERIFY(QFile::link(
        root + QStringLiteral("/outside/new.txt"), m_home + QStringLiteral("/dangling")));

    // Links to what no name may reach, and links that stay inside by their own way.
    const auto link = [this](const char *target, const char *name) {
        QVERIFY2(
            QFile::link(QLatin1String(target), m_home + QLatin1Char('/') + QLatin1String(name)),
            name);
    };
    link(".ssh/key", "shown.txt");
    link(".ssh", "keys");
    link("robot/plugin/module.so", "tool.so");
    link("robot/plugin", "plugins");
    link("run.sh", "runner");
    link("../link-in", "pictures/again.png");
    link("../../outside/secret.txt", "pictures/escape.txt");
    link("loop", "loop");
    link(".", "here");
    QVERIFY(QFile::link(m_home, m_home + QStringLiteral("/home-again")));
    QCOMPARE(mkfifo(QFile::encodeName(m_home + QStringLiteral("/pipe")).constData(), 0600), 0);
}

void tst_HomeFiles::names_data()
{
    QTest::addColumn<Use>("use");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path"); // below the home folder; empty: refused
    QTest::addColumn<QString>("reason");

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
    row("load a link to a hidden file", Load, "shown.txt", "", "hidden file or folder");
    row("load a link into the robot's code", Load, "tool.so", "",
        "in a folder of the robot's code");
    row("load a link to an executable", Load, "runner", "", "an executable file");
    row("load a link up and back inside", Load, "pictures/again.png", "pictures/again.png");
    row("load a link up and out", Load, "pictures/escape.txt", "", "leads outside the home folder");
    row("load through a link to the home", Load, "home-again/pictures/photo.png",
        "home-again/pictures/photo.png");
    row("load through a link to its folder", Load, "here/pictures/photo.png",
        "here/pictures/photo.png");
    row("load a link to itself", Load, "loop", "", "too many links");
    // Opened without waiting for a writer that never comes.
    row("load a pipe", Load, "pipe", "", "not a regular file");

    row("save new", Save, "new.png", "new.png");
    row("save over a picture", Save, "pictures/photo.png", "pictures/photo.png");
    row("save absolute inside", Save, home + "/pictures/new.png", "pictures/new.png");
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
    row("save a folder name", Save, "pictures/", "", "no file name");
    row("save into a folder linked to a hidden one", Save, "keys/authorized_keys", "",
        "hidden file or folder");
    row("save into a folder linked to the robot's code", Save, "plugins/new.so", "",
        "in a folder of the robot's code");
    row("save over a link to an executable", Save, "runner", "", "an executable file");
    row("save over a pipe", Save, "pipe", "", "not a regular file");

    row("read picture", Read, "pictures/photo.png", "pictures/photo.png");
    row("read absolute inside", Read, home + "/pictures/photo.png", "pictures/photo.png");
    row("read /etc/passwd", Read, "/etc/passwd", "", "outside the home folder");
    row("read a link out", Read, "link-out", "", "leads outside the home folder");
    row("read a folder", Read, "pictures", "", "not a regular file");
    row("read hidden", Read, ".ssh/key", "", "hidden file or folder");
    row("read missing", Read, "missing.txt", "", "no such file");
    row("read the robot's code", Read, "robot/plugin/module.so", "robot/plugin/module.so");
    row("read a link to a hidden file", Read, "shown.txt", "", "hidden file or folder");
    row("read a link into the robot's code", Read, "tool.so", "tool.so");
    // A mail attachment or a call's sound: a pipe would hold the sender or the client up.
    row("read a pipe", Read, "pipe", "", "not a regular file");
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
        QVERIFY2(refusal.endsWith(QStringLiteral(": ") + reason), qPrintable(refusal));
        QVERIFY(!refusal.contains(QLatin1Char('\n')));
    } else {
        QCOMPARE(got, m_home + QLatin1Char('/') + path);
    }

    // The functions that open or write the file decide alike; a save writes nothing refused.
    QString opened;
    if (use == Save) {
        const QStringList before = folderContents(QFileInfo(m_home).absolutePath());
        QCOMPARE(kandril::saveHomeFile(name, "saved", &opened),
            path.isEmpty() ? kandril::HomeSave::Refused : kandril::HomeSave::Saved);
        if (path.isEmpty())
            QCOMPARE(folderContents(QFileInfo(m_home).absolutePath()), before);
        else
            QCOMPARE(fileContent(got), QByteArray("saved"));
    } else {
        const std::unique_ptr<QFile> file = use == Load
            ? kandril::openHomeFileToLoad(name, &opened)
            : kandril::openHomeFileToRead(name, &opened);
        QCOMPARE(file == nullptr, path.isEmpty());
        if (file)
            QCOMPARE(file->readAll(), fileContent(got));
    }
    QCOMPARE(opened, refusal);
}

// A save replaces the file whole, through a link inside the home, keeping its permissions.
void tst_HomeFiles::saves()
{
    const QString pictures = m_home + QStringLiteral("/pictures");
    const QString photo = pictures + QStringLiteral("/photo.png");
    const QStringList names = QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden);
    QVERIFY(QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(kandril::saveHomeFile(QStringLiteral("link-in"), "through the link"),
        kandril::HomeSave::Saved);
    QVERIFY(QFileInfo(m_home + QStringLiteral("/link-in")).isSymLink());
    QCOMPARE(fileContent(photo), QByteArray("through the link"));
    QCOMPARE(QFile::permissions(photo),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden), names);
}

void tst_HomeFiles::aFailedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("named"); // temporary files, as where the system has no others

    QTest::newRow("without a name until put in place") << false;
    QTest::newRow("named temporary files") << true;
}

// A write that fails leaves the old file and no temporary one.
void tst_HomeFiles::aFailedSaveKeepsTheOldFile()
{
    QFETCH(bool, named);
    const QString pictures = m_home + QStringLiteral("/pictures");
    write(pictures + QStringLiteral("/photo.png"), "old");
    const QStringList names = QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden);
    // The process lives on.
    const velkaron::test::ChildResult result
        = velkaron::test::runChild(QStringLiteral("saveBeyondTheLimit"),
            {named ? QStringLiteral("named") : QStringLiteral("unnamed")});
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    const QString reason = QString::fromUtf8(result.standardOutput);
    QVERIFY2(reason.startsWith(QStringLiteral("\"pictures/photo.png\": ")), qPrintable(reason));
    QCOMPARE(fileContent(pictures + QStringLiteral("/photo.png")), QByteArray("old"));
    QCOMPARE(QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden), names);
}

void tst_HomeFiles::aSaveInTwoSteps_data()
{
    QTest::addColumn<bool>("named");

    QTest::newRow("without a name until put in place") << false;
    QTest::newRow("named temporary files") << true;
}

// A save prepared leaves the old file until it is put in place, once, and no new entry beside
// it but a hidden temporary where the file system has no unnamed files; one dropped leaves the
// old file and no temporary.
void tst_HomeFiles::aSaveInTwoSteps()
{
    QFETCH(bool, named);
    velkaron::test::noUnnamedFiles = named;
    const auto restore = qScopeGuard([] { velkaron::test::noUnnamedFiles = false; });
    velkaron::SweptFolders swept;
    const QString pictures = m_home + QStringLiteral("/pictures");
    const QString photo = pictures + QStringLiteral("/photo.png");
    write(photo, "old");
    const QStringList names = QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden);
    const QString name = QStringLiteral("pictures/photo.png");
    kandril::HomeSave result = kandril::HomeSave::Refused;
    {
        const auto dropped = kandril::prepareHomeFile(name, "dropped", &swept, &result);
        QVERIFY(dropped);
        QCOMPARE(result, kandril::HomeSave::Saved);
        QCOMPARE(QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden).size(),
            names.size() + (named ? 1 : 0));
    }
    QCOMPARE(fileContent(photo), QByteArray("old"));
    QCOMPARE(QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden), names);

    const auto save = kandril::prepareHomeFile(name, "new", &swept, &result);
    QVERIFY(save);
    QCOMPARE(fileContent(photo), QByteArray("old"));
    QCOMPARE(save->replace(), kandril::HomeSave::Saved);
    QCOMPARE(fileContent(photo), QByteArray("new"));
    QCOMPARE(QDir(pictures).entryList(QDir::AllEntries | QDir::Hidden), names);
    write(photo, "newer");
    QString reason;
    QCOMPARE(save->replace(&reason), kandril::HomeSave::Failed);
    QCOMPARE(reason, QStringLiteral("\"pictures/photo.png\": saved already"));
    QCOMPARE(fileContent(photo), QByteArray("newer"));
}

// The first save of the process into a folder removes the temporaries that saves of processes
// killed before left there, where the file system had no unnamed files: those no live process
// holds. The temporary of a save under way stays, and is put in place afterwards, and so does a
// user's file of a like name.
void tst_HomeFiles::aSaveRemovesDeadTemporaries()
{
    // A folder this process has not saved into.
    const QTemporaryDir folder(m_home + QStringLiteral("/sweep-XXXXXX"));
    QVERIFY(folder.isValid());
    const QString name = QFileInfo(folder.path()).fileName();
    const auto entries = [&folder] {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    write(folder.filePath(QStringLiteral(".velkaron-save-00000000000000d1")), "dead");
    write(folder.filePath(QStringLiteral(".velkaron-save-cafe")), "a user's");
    const QStringList before = entries();
    kandril::HomeSave result = kandril::HomeSave::Refused;
    // Made in this process, without a record: it leaves the folder as it is.
    velkaron::test::noUnnamedFiles = true;
    const auto underWay = kandril::prepareHomeFile(
        name + QStringLiteral("/ticket.txt"), "under way", nullptr, &result);
    velkaron::test::noUnnamedFiles = false;
    QVERIFY(underWay);
    QStringList live = entries();
    for (const QString &entry : before)
        live.removeOne(entry);
    QCOMPARE(live.size(), 1);

    QCOMPARE(kandril::saveHomeFile(name + QStringLiteral("/photo.png"), "saved"),
        kandril::HomeSave::Saved);
    QStringList left {
        QStringLiteral(".velkaron-save-cafe"), live.first(), QStringLiteral("photo.png")};
    left.sort();
    QCOMPARE(entries(), left);
    QCOMPARE(underWay->replace(), kandril::HomeSave::Saved);
    QCOMPARE(fileContent(folder.filePath(QStringLiteral("ticket.txt"))), QByteArray("under way"));
    QCOMPARE(fileContent(folder.filePath(QStringLiteral(".velkaron-save-cafe"))),
        QByteArray("a user's"));
}

// While another thread swaps a folder and two files for links out of the home, what is
// written lands inside and what is read comes from inside.
void tst_HomeFiles::swappedEntriesStayInTheHome()
{
    const QString outside = QFileInfo(m_home).absolutePath() + QStringLiteral("/outside");
    write(outside + QStringLiteral("/drop/keep.txt"));
    write(m_home + QStringLiteral("/drop/keep.txt"));
    write(m_home + QStringLiteral("/photo.png"), "inside photo");
    write(m_home + QStringLiteral("/letter.txt"), "inside letter");
    QVERIFY(QFile::link(outside + QStringLiteral("/drop"), m_home + QStringLiteral("/drop-out")));
    QVERIFY(QFile::link(
        outside + QStringLiteral("/secret.txt"), m_home + QStringLiteral("/photo-out.png")));
    QVERIFY(QFile::link(
        outside + QStringLiteral("/secret.txt"), m_home + QStringLiteral("/letter-out.txt")));
    const QStringList before = folderContents(outside);

    velkaron::test::EntrySwapper swapper(
        {{m_home + QStringLiteral("/drop"), m_home + QStringLiteral("/drop-out")},
            {m_home + QStringLiteral("/photo.png"), m_home + QStringLiteral("/photo-out.png")},
            {m_home + QStringLiteral("/letter.txt"), m_home + QStringLiteral("/letter-out.txt")}},
        100000000);
    swapper.start();
    int saved = 0;
    int loaded = 0;
    for (int i = 0; i < 500; ++i) {
        saved += kandril::saveHomeFile(QStringLiteral("drop/ticket.txt"), "ticket")
            == kandril::HomeSave::Saved;
        if (const auto photo = kandril::openHomeFileToLoad(QStringLiteral("photo.png"))) {
            QCOMPARE(photo->readAll(), QByteArray("inside photo"));
            ++loaded;
        }
        if (const auto letter = kandril::openHomeFileToRead(QStringLiteral("letter.txt")))
            QCOMPARE(letter->readAll(), QByteArray("inside letter"));
    }
    swapper.stop();
    QCOMPARE(swapper.failures(), 0);
    QVERIFY(swapper.rounds() > 0);

    QCOMPARE(folderContents(outside), before);
    QVERIFY(saved > 0 && loaded > 0);
}

int main(int argc, char *argv[])
{
    const int childExit = velkaron::test::runChildFromCommandLine(argc, argv);
    if (childExit >= 0)
        return childExit;
    // The plugin folder inside the home folder, before the folder table is built.
    qputenv("CMAKE_PREFIX_PATH", QFile::encodeName(QDir::homePath() + QStringLiteral("/robot")));
    QCoreApplication app(argc, argv);
    tst_HomeFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_homefiles.moc"
