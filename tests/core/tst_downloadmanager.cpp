#include "childprocess.h"
#include "downloadmanager.h"
#include "downloadmanager_p.h"
#include "filesizelimit.h"
#include "localhttpserver.h"
#include "messagecapture.h"
#include "privatesmalldisk.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using velkaron::test::FileSizeLimit;
using velkaron::test::freeBytes;
using velkaron::test::HttpHeaders;
using velkaron::test::HttpRequest;
using velkaron::test::HttpResponse;
using velkaron::test::LocalHttpServer;
using velkaron::test::MessageCapture;
using velkaron::test::privateSmallDisk;

Q_DECLARE_METATYPE(HttpResponse)

namespace {

// A manager whose limits are small enough for a test; with named temporary files, it takes
// the way of a file system that cannot make unnamed ones.
class LimitedDownloadManager : public DownloadManager
{
public:
    explicit LimitedDownloadManager(
        const DownloadManagerPrivate::Limits &limits, bool namedTemporaries = false)
        : DownloadManager(*new DownloadManagerPrivate(limits), nullptr)
    {
        d_ptr->target.setUnnamedTemporaries(!namedTemporaries);
    }
    // Bytes of the running download written so far.
    qint64 written() const { return d_ptr->received; }
    // The running download's reply, or null.
    QNetworkReply *reply() const { return d_ptr->currentReply; }
};

std::atomic<bool> s_fsyncFails {false};

// Races made at the system calls below, each once, at the first call that matches (in the
// thread that makes it: the sweep's and the commit's are the manager's, the test's thread).
// What they use is set while they are not armed.

// A file renamed over the name of a dead temporary file just before the sweep opens that
// name, or just after it has locked the dead file.
constexpr char deadName[] = ".download-00000000000000d1";
std::atomic<bool> s_replaceBeforeOpening {false};
std::atomic<bool> s_replaceAfterLocking {false};
struct stat s_dead;
QByteArray s_replacement;
QByteArray s_replaced;
std::atomic<int> s_replacements {0};

void putInPlace()
{
    if (::rename(s_replacement.constData(), s_replaced.constData()) == 0)
        ++s_replacements;
}

// Another target opened in the folder just before a temporary file is renamed to its
// target's name: its hidden temporary files then, and after the other target's sweep.
std::atomic<bool> s_openAnotherBeforeRenaming {false};
QString s_folder;
QString s_otherOpened;
QStringList s_hiddenBefore;
QStringList s_hiddenAfter;

QStringList hiddenTemporaries(const QString &folder)
{
    return QDir(folder).entryList(
        {QStringLiteral(".download-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

void openAnotherTarget()
{
    s_hiddenBefore = hiddenTemporaries(s_folder);
    DownloadTarget other;
    QFile file;
    s_otherOpened = other.open(s_folder + QStringLiteral("/other.bin"), file);
    other.discard(file);
    s_hiddenAfter = hiddenTemporaries(s_folder);
}

// Another process's sweep that takes a new named temporary file between its making and its
// lock: it locks the file and removes its name, then holds the lock or lets it go. Armed for
// the first lock of a ".download-" file of a single name; the file taken stays open here, so
// that what was written to it can be seen.
enum class SweepTakes { Never, HoldingTheLock, LettingTheLockGo };
std::atomic<SweepTakes> s_sweepTakesTheNew {SweepTakes::Never};
int s_taken = -1;
int s_takenLocked = -1;

void takeAsASweep(int descriptor)
{
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
    struct stat own;
    if (!QFileInfo(path).fileName().startsWith(QLatin1String(".download-"))
        || fstat(descriptor, &own) != 0 || own.st_nlink != 1) {
        return;
    }
    const SweepTakes how = s_sweepTakesTheNew.exchange(SweepTakes::Never);
    if (how == SweepTakes::Never)
        return;
    const QByteArray name = QFile::encodeName(path);
    s_taken = int(syscall(SYS_openat, AT_FDCWD, name.constData(), O_RDONLY | O_CLOEXEC, 0));
    s_takenLocked = int(syscall(SYS_openat, AT_FDCWD, name.constData(), O_RDONLY | O_CLOEXEC, 0));
    if (s_takenLocked >= 0 && syscall(SYS_flock, s_takenLocked, LOCK_EX | LOCK_NB) == 0)
        ::unlink(name.constData());
    if (how == SweepTakes::LettingTheLockGo) {
        ::close(s_takenLocked);
        s_takenLocked = -1;
    }
}

QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

constexpr int mebibyte = 1024 * 1024;

/*
 * Downloads url into folder in a child process (named temporary files or not) and ends the
 * child with the signal once the 4 MiB that the server sends before it stalls are written.
 * Empty, or what went wrong.
 */
QString killMidBody(const QString &url, const QString &folder, bool named, int signal)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The program itself, not the path its link shows: in a mount namespace of its own inside
    // a chroot, that path is the one outside the chroot.
    child.start(QStringLiteral("/proc/self/exe"),
        {QStringLiteral("--child"), QStringLiteral("downloadUntilKilled"), url, folder,
            named ? QStringLiteral("named") : QStringLiteral("unnamed"),
            QString::number(4 * mebibyte)});
    if (!child.waitForStarted(60000))
        return QStringLiteral("The child did not start: ") + child.errorString();
    QByteArray output;
    if (!velkaron::test::waitForOutput(child, "receiving\n", &output)) {
        child.kill();
        child.waitForFinished(10000);
        return QStringLiteral("The child ended or hung before the body came: ")
            + QString::fromLocal8Bit(output);
    }
    ::kill(pid_t(child.processId()), signal);
    if (!child.waitForFinished(60000))
        return QStringLiteral("The child did not end");
    if (child.exitStatus() != QProcess::CrashExit)
        return QStringLiteral("The child ended by itself");
    return QString();
}

DownloadManagerPrivate::Limits shortStallWindow()
{
    DownloadManagerPrivate::Limits limits;
    limits.stallWindowMs = 2000;
    return limits;
}

} // namespace

// The disk's answer to fsync() for the whole program, the libraries' calls included: a test
// can have it report that the disk did not keep the data, as a failing disk does.
extern "C" int fsync(int descriptor)
{
    if (s_fsyncFails.load()) {
        errno = EIO;
        return -1;
    }
    return int(syscall(SYS_fsync, descriptor));
}

// The hooks of the races above; every other call goes to the system as it is.
extern "C" int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_CREAT) == 0 && std::strcmp(path, deadName) == 0
        && s_replaceBeforeOpening.exchange(false)) {
        putInPlace();
    }
    return int(syscall(SYS_openat, folder, path, flags, mode));
}

extern "C" int flock(int descriptor, int operation)
{
    if ((operation & LOCK_EX) != 0 && s_sweepTakesTheNew.load() != SweepTakes::Never)
        takeAsASweep(descriptor);
    const int result = int(syscall(SYS_flock, descriptor, operation));
    struct stat locked;
    if (result == 0 && (operation & LOCK_EX) != 0 && s_replaceAfterLocking.load()
        && fstat(descriptor, &locked) == 0 && locked.st_dev == s_dead.st_dev
        && locked.st_ino == s_dead.st_ino && s_replaceAfterLocking.exchange(false)) {
        putInPlace();
    }
    return result;
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    if (std::strncmp(from, ".download-", 10) == 0 && s_openAnotherBeforeRenaming.exchange(false))
        openAnotherTarget();
    return int(syscall(SYS_renameat, fromFolder, from, toFolder, to));
}

// Downloads the address (argument 1) into the folder (argument 2), with named temporary files
// when argument 3 is "named", and says "receiving" on standard output once as many bytes as
// argument 4 says are written. Runs until it is killed.
VELKARON_TEST_CHILD(downloadUntilKilled)
{
    QCoreApplication app(argc, argv);
    DownloadManagerPrivate::Limits limits;
    limits.stallWindowMs = 600000;
    limits.diskReserve = 0;
    LimitedDownloadManager manager(limits, qstrcmp(argv[3], "named") == 0);
    manager.setEnableLog(false);
    manager.setOutputDir(QString::fromLocal8Bit(argv[2]));
    const qint64 bytes = QByteArray(argv[4]).toLongLong();
    // Qt's progress signals skip what comes within a tenth of a second of the one before.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&look, &manager, bytes] {
        if (manager.written() >= bytes) {
            look.stop();
            std::fputs("receiving\n", stdout);
            std::fflush(stdout);
        }
    });
    look.start(20);
    QObject::connect(&manager, &DownloadManager::finished, &app, [] { QCoreApplication::exit(3); });
    manager.append(QUrl(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}

/*
 * On a disk of its own of 8 MiB, with 2 MiB to stay free: a download of argument 1 into the
 * folder of argument 3 is killed mid-body by the signal of argument 5 (named temporary files
 * when argument 4 is "named"), then the 3 MiB of argument 2 are downloaded there. Prints JSON:
 * {"freeBefore", "afterKill" (the folder's entries), "freeAfterKill", "errors", "entries",
 * "freeAtEnd"}. Exits with 77 and the reason when the system gives no such disk.
 */
VELKARON_TEST_CHILD(afterAKillOnASmallDisk)
{
    const QString folder = QString::fromLocal8Bit(argv[3]);
    QString error;
    if (!privateSmallDisk(folder, 8, &error)) {
        std::printf("%s\n", qPrintable(error));
        return 77;
    }
    QCoreApplication app(argc, argv);
    const bool named = qstrcmp(argv[4], "named") == 0;
    QJsonObject report;
    report["freeBefore"] = freeBytes(folder);
    const QString problem
        = killMidBody(QString::fromLocal8Bit(argv[1]), folder, named, std::atoi(argv[5]));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 5;
    }
    report["afterKill"] = QJsonArray::fromStringList(folderEntries(folder));
    report["freeAfterKill"] = freeBytes(folder);

    MessageCapture log("downloadmanager");
    DownloadManagerPrivate::Limits limits;
    limits.diskReserve = 2 * mebibyte;
    LimitedDownloadManager manager(limits, named);
    manager.setOutputDir(folder);
    QSignalSpy finished(&manager, &DownloadManager::finished);
    manager.append(QUrl(QString::fromLocal8Bit(argv[2])));
    if (!finished.wait(60000))
        return 4;
    report["errors"] = QJsonArray::fromStringList(log.texts().filter("Download error:"));
    report["entries"] = QJsonArray::fromStringList(folderEntries(folder));
    report["freeAtEnd"] = freeBytes(folder);
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

// Downloads the address (argument 1) into the folder (argument 2) beyond the file-size limit,
// with SIGXFSZ at its default action, and prints the download's messages.
VELKARON_TEST_CHILD(downloadBeyondTheLimit)
{
    QCoreApplication app(argc, argv);
    MessageCapture log("downloadmanager");
    DownloadManager manager;
    manager.setOutputDir(QString::fromLocal8Bit(argv[2]));
    QSignalSpy finished(&manager, &DownloadManager::finished);
    const FileSizeLimit limit(100 * 1024);
    if (!limit.isSet())
        return 3;
    manager.append(QUrl(QString::fromLocal8Bit(argv[1])));
    if (!finished.wait(60000))
        return 4;
    QTextStream out(stdout);
    for (const QString &text : log.texts())
        out << text << '\n';
    return 0;
}

// The download manager against a real HTTP server on 127.0.0.1 (tests/support): what lands
// on disk, the count signals, the retry budget, progress and the log.
class TestDownloadManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveFileName_data();
    void saveFileName();
    void twoFilesAndTheCounts();
    void existingFileKeptWithoutOverwrite();
    void errors_data();
    void errors();
    void sharedRetryBudget();
    void oldFileSurvivesAFailedOverwrite_data();
    void oldFileSurvivesAFailedOverwrite();
    void onlyAWhole200IsAFile_data();
    void onlyAWhole200IsAFile();
    void noConnectionServesTheNextDownload_data();
    void noConnectionServesTheNextDownload();
    void nothingSentAfterASavedAnswerReachesALaterFile_data();
    void nothingSentAfterASavedAnswerReachesALaterFile();
    void unopenableTargets_data();
    void unopenableTargets();
    void linkInPlaceOfTheTarget_data();
    void linkInPlaceOfTheTarget();
    void unsavableDownloadIsNotCounted();
    void stalledServerDoesNotHoldTheQueue_data();
    void stalledServerDoesNotHoldTheQueue();
    void slowTransferEndsWithinTheBound_data();
    void slowTransferEndsWithinTheBound();
    void everyDownloadEnds_data();
    void everyDownloadEnds();
    void rateCountsFromTheFirstByte_data();
    void rateCountsFromTheFirstByte();
    void bodyLengthByItsFraming_data();
    void bodyLengthByItsFraming();
    void refusedWriteEndsTheDownload_data();
    void refusedWriteEndsTheDownload();
    void fileSizeLimitEndsOnlyTheDownload();
    void endlessBodyLeavesTheDiskReserve();
    void fastBodyWaitsInTheNetwork();
    void killedDownloadLeavesNothing_data();
    void killedDownloadLeavesNothing();
    void killedDownloadsLeaveASmallDiskFree_data();
    void killedDownloadsLeaveASmallDiskFree();
    void onlyDeadTemporariesAreRemoved();
    void eachFolderIsSweptOncePerManager();
    void theSweepRemovesOnlyTheFileItJudged_data();
    void theSweepRemovesOnlyTheFileItJudged();
    void aTemporaryOnItsWayInIsNotDead_data();
    void aTemporaryOnItsWayInIsNotDead();
    void aNewTemporaryTakenByASweepIsNotUsed_data();
    void aNewTemporaryTakenByASweepIsNotUsed();
    void aBodyTheDiskDidNotKeepReplacesNothing_data();
    void aBodyTheDiskDidNotKeepReplacesNothing();
    void folderReplacedDuringTheDownload_data();
    void folderReplacedDuringTheDownload();
    void replacedFileKeepsItsPermissions_data();
    void replacedFileKeepsItsPermissions();
    void serverRestartedMidDownload();
    void stopInTheMiddle();
    void stopOnceTheListedLengthIsIn_data();
    void stopOnceTheListedLengthIsIn();
    void stopWhileIdle();
    void destroyedMidDownload();
    void progress_data();
    void progress();
    void appendWhileRunning();
    void finishedAtOnceWhenNothingIsQueued();

private:
    struct Signals
    {
        explicit Signals(DownloadManager *manager)
            : counts(manager, &DownloadManager::countDownloaded)
            , progress(manager, &DownloadManager::fileFinished)
            , finished(manager, &DownloadManager::finished)
        { }
        QList<QPair<int, int>> countList() const
        {
            QList<QPair<int, int>> list;
            for (const auto &arguments : counts)
                list.append({arguments.at(0).toInt(), arguments.at(1).toInt()});
            return list;
        }
        QSignalSpy counts;
        QSignalSpy progress;
        QSignalSpy finished;
    };

    static QByteArray gzip(const QByteArray &data);
    static QByteArray randomText(int size);
    static QByteArray readFile(const QString &path);
    static void writeFile(const QString &path, const QByteArray &content);
    static QStringList entries(const QString &dir);
    static QList<QPair<int, int>> repeated(int times, int received, int total);
    // The failures logged for the server's answer: those that start with `logged`.
    static int answeredFailures(const QStringList &errors, const QString &logged);
    // Downloads path over a previous file with two.txt queued behind it (and the file of
    // `before` in front of it, when given), and stops once two.txt is saved: how long the
    // download of path took to end (failed, or saved) from its start, and the counts.
    void downloadBeforeAnother(const QString &path, const DownloadManagerPrivate::Limits &limits,
        qint64 *firstEnd, QList<QPair<int, int>> *counts, const QString &before = QString());

    LocalHttpServer m_server;
    // Another origin, where a redirect may lead.
    LocalHttpServer m_elsewhere;
    QByteArray m_data;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;

    static QStringList s_log;
    static QtMessageHandler s_previousHandler;
    static void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &text);
};

QStringList TestDownloadManager::s_log;
QtMessageHandler TestDownloadManager::s_previousHandler = nullptr;

void TestDownloadManager::captureLog(
    QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "downloadmanager") == 0)
        s_log.append(text);
    s_previousHandler(type, context, text);
}

void TestDownloadManager::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_elsewhere.listen());
    for (int i = 0; i < 5000; ++i)
        m_data.append(char('a' + i % 26));
    m_server.route("/files/one.bin", HttpResponse::ok(m_data.left(1000)));
    m_server.route("/files/two.txt", HttpResponse::ok("second file\n", "text/plain"));
    m_server.route("/files/a b.txt", HttpResponse::ok("spaced\n", "text/plain"));
    m_server.route("/files/missing.bin", HttpResponse::notFound());
    m_server.route("/files/missing-coded.bin",
        HttpResponse::error(404, "\x1f\x8b").setHeader("Content-Encoding", "gzip"));
    m_server.route("/files/broken.bin", HttpResponse::error(500, "oops"));
    m_server.route("/files/moved.bin", HttpResponse::redirect("/files/two.txt"));
    HttpResponse cut = HttpResponse::ok(m_data);
    cut.cutAfter = 1000;
    m_server.route("/files/cut.bin", cut);
    HttpResponse stalled = HttpResponse::ok(m_data);
    stalled.stallAfter = 300;
    m_server.route("/files/stalled.bin", stalled);

    // Coded bodies, sent whatever the client asked for.
    const QByteArray zipped = gzip(randomText(200000));
    QVERIFY(zipped.size() > 1000);
    HttpResponse coded = HttpResponse::ok(zipped).setHeader("Content-Encoding", "gzip");
    m_server.route("/files/gzip.bin", coded);
    HttpResponse codedCut = coded;
    codedCut.cutAfter = zipped.size() / 2;
    m_server.route("/files/gzip-cut.bin", codedCut);
    // The length matches what is sent; the stream inside stops half-way.
    m_server.route("/files/gzip-unfinished.bin",
        HttpResponse::ok(zipped.left(zipped.size() / 2)).setHeader("Content-Encoding", "gzip"));
}

QByteArray TestDownloadManager::randomText(int size)
{
    QByteArray text;
    QRandomGenerator random(7);
    for (int i = 0; i < size; ++i)
        text.append(char('a' + random.bounded(26)));
    return text;
}

QByteArray TestDownloadManager::gzip(const QByteArray &data)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    if (!gzip.waitForStarted(10000))
        return QByteArray();
    gzip.write(data);
    gzip.closeWriteChannel();
    if (!gzip.waitForFinished(10000) || gzip.exitCode() != 0)
        return QByteArray();
    return gzip.readAllStandardOutput();
}

void TestDownloadManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_out = m_dir->filePath(QStringLiteral("out"));
    m_server.clearRequests();
    s_log.clear();
    s_previousHandler = qInstallMessageHandler(&TestDownloadManager::captureLog);
}

void TestDownloadManager::cleanup()
{
    qInstallMessageHandler(s_previousHandler);
    m_dir.reset();
}

QByteArray TestDownloadManager::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestDownloadManager::writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QStringList TestDownloadManager::entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QList<QPair<int, int>> TestDownloadManager::repeated(int times, int received, int total)
{
    QList<QPair<int, int>> list;
    for (int i = 0; i < times; ++i)
        list.append({received, total});
    return list;
}

int TestDownloadManager::answeredFailures(const QStringList &errors, const QString &logged)
{
    return int(std::count_if(errors.cbegin(), errors.cend(),
        [&logged](const QString &error) { return error.startsWith(logged); }));
}

void TestDownloadManager::saveFileName_data()
{
    QTest::addColumn<QString>("outputDir"); // "@" stands for a temporary folder; null: default
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default folder") << QString() << "http://h/files/a.zip"
                                    << "./a.zip";
    QTest::newRow("folder") << "@/dl"
                            << "http://h/files/a.zip"
                            << "@/dl/a.zip";
    QTest::newRow("folder with slash") << "@/dl/"
                                       << "http://h/files/a.zip"
                                       << "@/dl/a.zip";
    QTest::newRow("empty folder") << ""
                                  << "http://h/files/a.zip"
                                  << "a.zip";
    QTest::newRow("decoded") << "@"
                             << "http://h/files/a%20b.txt"
                             << "@/a b.txt";
    QTest::newRow("query and fragment") << "@"
                                        << "http://h/a.zip?x=1&y=/z#frag"
                                        << "@/a.zip";
    QTest::newRow("encoded slashes stay inside") << "@"
                                                 << "http://h/x/..%2F..%2Fetc%2Fpasswd"
                                                 << "@/passwd";
}

void TestDownloadManager::saveFileName()
{
    QFETCH(QString, outputDir);
    QFETCH(QString, url);
    QFETCH(QString, expected);

    DownloadManager manager;
    if (!outputDir.isNull()) {
        outputDir.replace(QLatin1Char('@'), m_out);
        manager.setOutputDir(outputDir);
        if (!outputDir.isEmpty())
            QVERIFY(QFileInfo(outputDir).isDir());
    }
    QCOMPARE(manager.saveFileName(QUrl(url)), expected.replace(QLatin1Char('@'), m_out));
}

// The whole path of a batch, with a second batch that continues the counts.
void TestDownloadManager::twoFilesAndTheCounts()
{
    DownloadManager manager;
    manager.setOutputDir(m_out);
    manager.setUrl(m_server.url("/files/").toString());
    Signals spies(&manager);

    manager.append(QStringList {"one.bin", "two.txt"});
    QVERIFY(spies.counts.isEmpty()); // starts on the next turn of the event loop
    QVERIFY(spies.finished.wait(10000));
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 2}, {1, 2}, {2, 2}}));
    QCOMPARE(spies.finished.size(), 1);
    QCOMPARE(readFile(m_out + "/one.bin"), m_data.left(1000));
    QCOMPARE(readFile(m_out + "/two.txt"), QByteArray("second file\n"));
    QCOMPARE(entries(m_out), (QStringList {"one.bin", "two.txt"}));
    QCOMPARE(m_server.requestCount("/files/one.bin"), 1);
    QCOMPARE(m_server.requestCount("/files/two.txt"), 1);
    // The body as it is: its length on the wire is the length of the file.
    QCOMPARE(m_server.requests().first().header("Accept-Encoding"), QByteArray("identity"));
    QCOMPARE(spies.progress.last().at(0).toString(), m_out + "/two.txt");
    QCOMPARE(spies.progress.last().at(1).toInt(), 100);
    QCOMPARE(s_log,
        (QStringList {"Start downloading:one.bin", "Successful download file one.bin",
            "Start downloading:two.txt", "Successful download file two.txt"}));

    spies.counts.clear();
    manager.append(QUrl(m_server.url("/files/a%20b.txt")));
    QVERIFY(spies.finished.wait(10000));
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{2, 3}, {3, 3}}));
    QCOMPARE(readFile(m_out + "/a b.txt"), QByteArray("spaced\n"));
}

void TestDownloadManager::existingFileKeptWithoutOverwrite()
{
    DownloadManager manager;
    manager.setOutputDir(m_out);
    manager.setOverwrite(false);
    manager.setEnableLog(false);
    writeFile(m_out + "/one.bin", "kept");
    Signals spies(&manager);

    manager.append(m_server.url("/files/one.bin"));
    manager.append(m_server.url("/files/two.txt"));
    QVERIFY(spies.finished.wait(10000));
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 2}, {1, 2}, {2, 2}}));
    QCOMPARE(spies.progress.first(), (QVariantList {m_out + "/one.bin", 100}));
    QCOMPARE(readFile(m_out + "/one.bin"), QByteArray("kept"));
    QCOMPARE(m_server.requestCount("/files/one.bin"), 0);
    QCOMPARE(readFile(m_out + "/two.txt"), QByteArray("second file\n"));
    QVERIFY(s_log.isEmpty());
}

void TestDownloadManager::errors_data()
{
    QTest::addColumn<QString>("path"); // "refused": a port where nothing listens
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("received");
    QTest::addColumn<QByteArray>("content"); // of the file afterwards
    QTest::addColumn<QString>("logged"); // first "Download error:" line, "" for none

    QTest::newRow("not found: done, not retried")
        << "/files/missing.bin" << 1 << 1 << QByteArray("<missing>")
        << "Download error:Error transferring";
    QTest::newRow("not found, with a coded page: done, not retried")
        << "/files/missing-coded.bin" << 1 << 1 << QByteArray("<missing>")
        << "Download error:Error transferring";
    QTest::newRow("refused: retried four times")
        << "refused" << 5 << 0 << QByteArray("<missing>") << "Download error:Connection refused";
    QTest::newRow("server error: retried four times")
        << "/files/broken.bin" << 5 << 0 << QByteArray("<missing>")
        << "Download error:Error transferring";
    QTest::newRow("closed mid-body: retried four times")
        << "/files/cut.bin" << 5 << 0 << QByteArray("<missing>")
        << "Download error:Connection closed";
    QTest::newRow("coded body cut at half its length: retried four times")
        << "/files/gzip-cut.bin" << 5 << 0 << QByteArray("<missing>")
        << "Download error:Refused a body with Content-Encoding \"gzip\"";
    QTest::newRow("coded stream that stops half-way: retried four times")
        << "/files/gzip-unfinished.bin" << 5 << 0 << QByteArray("<missing>")
        << "Download error:Refused a body with Content-Encoding \"gzip\"";
    QTest::newRow("redirect: the target is saved")
        << "/files/moved.bin" << 1 << 1 << QByteArray("second file\n") << "";
}

void TestDownloadManager::errors()
{
    QFETCH(QString, path);
    QFETCH(int, attempts);
    QFETCH(int, received);
    QFETCH(QByteArray, content);
    QFETCH(QString, logged);

    const QUrl url = path == QLatin1String("refused")
        ? QUrl(QStringLiteral("http://127.0.0.1:%1/files/refused.bin")
                   .arg(LocalHttpServer::unusedPort()))
        : m_server.url(path);
    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);

    manager.append(url);
    QVERIFY(spies.finished.wait(20000));
    QCOMPARE(spies.countList(), repeated(attempts, 0, 1) << qMakePair(received, 1));
    QCOMPARE(spies.finished.size(), 1);
    const QString file = manager.saveFileName(url);
    QCOMPARE(readFile(file), content);
    QCOMPARE(entries(m_out),
        content == "<missing>" ? QStringList() : QStringList {QFileInfo(file).fileName()});
    // Every attempt that the server answered reached it. Qt's HTTP layer may send a GET once
    // more by itself when the server closes the connection under it, so the server may count
    // one more, and may fail one on a connection that the server is closing before the GET
    // reaches it; the manager's own attempts are the counts and log lines.
    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    if (path != QLatin1String("refused")) {
        const int answered = logged.isEmpty() ? attempts : answeredFailures(errors, logged);
        QVERIFY2(m_server.requestCount(path) >= answered,
            qPrintable(QString::number(m_server.requestCount(path))));
    }
    QCOMPARE(errors.size(), logged.isEmpty() ? 0 : attempts);
    if (!logged.isEmpty())
        QVERIFY2(errors.first().startsWith(logged), qPrintable(errors.first()));
}

// The budget of four retries belongs to the manager, not to a URL; appending renews it.
void TestDownloadManager::sharedRetryBudget()
{
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort());
    DownloadManager manager;
    manager.setOutputDir(m_out);
    manager.setEnableLog(false);
    Signals spies(&manager);

    manager.append(QUrl(base + "a.bin"));
    manager.append(QUrl(base + "b.bin"));
    QVERIFY(spies.finished.wait(20000));
    // a, b, a, b, then the fifth and sixth failures drop both.
    QCOMPARE(spies.countList(), repeated(7, 0, 2));

    // A success in between renews the budget as well.
    spies.counts.clear();
    manager.append(QUrl(base + "a.bin"));
    manager.append(m_server.url("/files/two.txt"));
    QVERIFY(spies.finished.wait(20000));
    // a fails once, two.txt succeeds and renews the budget, then a fails five more times
    // and is dropped after the last.
    QCOMPARE(spies.countList(), repeated(2, 0, 4) + repeated(6, 1, 4));
    QVERIFY(s_log.isEmpty());
}

void TestDownloadManager::oldFileSurvivesAFailedOverwrite_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("closed mid-body") << "/files/cut.bin";
    QTest::newRow("server error") << "/files/broken.bin";
    QTest::newRow("not found") << "/files/missing.bin";
    QTest::newRow("coded body cut at half its length") << "/files/gzip-cut.bin";
    QTest::newRow("coded stream that stops half-way") << "/files/gzip-unfinished.bin";
    QTest::newRow("whole coded body, though none was asked for") << "/files/gzip.bin";
}

// Overwriting replaces a file only with a complete download.
void TestDownloadManager::oldFileSurvivesAFailedOverwrite()
{
    QFETCH(QString, path);
    DownloadManager manager;
    manager.setOutputDir(m_out);
    const QString file = manager.saveFileName(m_server.url(path));
    writeFile(file, "previous good content");
    Signals spies(&manager);

    manager.append(m_server.url(path));
    QVERIFY(spies.finished.wait(20000));
    QCOMPARE(readFile(file), QByteArray("previous good content"));
    QCOMPARE(entries(m_out), QStringList {QFileInfo(file).fileName()});
}

void TestDownloadManager::onlyAWhole200IsAFile_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("logged"); // first "Download error:" line; "" for a file saved

    const QByteArray content = randomText(5000);
    const QByteArray zipped = gzip(content);
    HttpResponse noContent = HttpResponse::ok(QByteArray());
    noContent.status = 204;
    noContent.framing = HttpResponse::Framing::CloseDelimited;
    QTest::newRow("204 No Content") << noContent << "Download error:Refused status 204 No Content";
    HttpResponse notModified = HttpResponse::ok(QByteArray());
    notModified.status = 304;
    QTest::newRow("304 Not Modified to a GET without conditions")
        << notModified << "Download error:Refused status 304 Not Modified";
    HttpResponse partial = HttpResponse::ok(content.left(1000));
    partial.status = 206;
    partial.setHeader("Content-Range", "bytes 0-999/200000");
    QTest::newRow("206 Partial Content to a GET without Range")
        << partial << "Download error:Refused status 206 Partial Content";
    HttpResponse choices = HttpResponse::ok(content);
    choices.status = 300;
    choices.reason = "Multiple Choices";
    QTest::newRow("300 with a body") << choices << "Download error:Refused status 300";
    HttpResponse nowhere = HttpResponse::error(301, "<html><body>Moved</body></html>");
    QTest::newRow("301 without Location") << nowhere << "Download error:";
    HttpResponse gzipChunked
        = HttpResponse::ok(zipped).setHeader("Transfer-Encoding", "gzip, chunked");
    gzipChunked.framing = HttpResponse::Framing::Chunked;
    gzipChunked.pieces = HttpResponse::evenPieces(zipped.size(), 1000);
    QTest::newRow("gzip, chunked")
        << gzipChunked << "Download error:Refused a body with Transfer-Encoding \"gzip, chunked\"";
    HttpResponse gzipClosed = HttpResponse::ok(zipped).setHeader("Transfer-Encoding", "gzip");
    gzipClosed.framing = HttpResponse::Framing::CloseDelimited;
    QTest::newRow("gzip, ended by closing")
        << gzipClosed << "Download error:Refused a body with Transfer-Encoding \"gzip\"";
    // Aborted inside its readyRead, the reply would also report the closed connection.
    HttpResponse contentCoded = HttpResponse::ok(zipped).setHeader("Content-Encoding", "gzip");
    contentCoded.cutAfter = zipped.size() / 2;
    QTest::newRow("Content-Encoding gzip, cut short")
        << contentCoded << "Download error:Refused a body with Content-Encoding \"gzip\"";
    HttpResponse chunked = HttpResponse::ok(content);
    chunked.framing = HttpResponse::Framing::Chunked;
    chunked.pieces = HttpResponse::evenPieces(content.size(), 1000);
    QTest::newRow("chunked: saved") << chunked << "";
    QTest::newRow("length given: saved") << HttpResponse::ok(content) << "";
}

// Only a 200 with the body as it is replaces the file; any other status and any coding (but
// chunks) are refused like any failure: retried within the budget, the old file kept. How the
// body's length is told is the framing table's.
void TestDownloadManager::onlyAWhole200IsAFile()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, logged);
    m_server.route("/files/answer.bin", response);
    // Qt complains of a reply aborted inside its own signals, and may then misbehave.
    const MessageCapture qtMessages("default");

    DownloadManager manager;
    manager.setOutputDir(m_out);
    const QString file = manager.saveFileName(m_server.url("/files/answer.bin"));
    writeFile(file, "previous");
    Signals spies(&manager);
    manager.append(m_server.url("/files/answer.bin"));
    QVERIFY(spies.finished.wait(20000));

    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    if (logged.isEmpty()) {
        QCOMPARE(errors, QStringList());
        QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 1}, {1, 1}}));
        QCOMPARE(readFile(file), response.body);
    } else {
        QCOMPARE(errors.size(), 5);
        QVERIFY2(errors.first().startsWith(logged), qPrintable(errors.first()));
        QCOMPARE(spies.countList(), repeated(5, 0, 1) << qMakePair(0, 1));
        // Every refusal is an answer to a GET of its own (Qt may send one more by itself, or
        // fail one on a connection the server is closing, as in errors()).
        QVERIFY2(m_server.requestCount("/files/answer.bin") >= answeredFailures(errors, logged),
            qPrintable(QString::number(m_server.requestCount("/files/answer.bin"))));
        QCOMPARE(readFile(file), QByteArray("previous"));
        QCOMPARE(spies.progress.size(), 0);
    }
    QCOMPARE(entries(m_out), QStringList {"answer.bin"});
    QCOMPARE(qtMessages.warnings().filter(QStringLiteral("Internal problem")), QStringList());
}

void TestDownloadManager::noConnectionServesTheNextDownload_data()
{
    QTest::addColumn<HttpResponse>("response"); // of a.bin
    QTest::addColumn<QByteArray>("content"); // of a.bin afterwards

    const QByteArray previous = "previous"; // a's old file, kept

    // Qt takes a 102 or 103 for the final answer and keeps the connection, on which the real
    // one follows.
    const QByteArray body = randomText(200000);
    for (const int status : {103, 102}) {
        for (const bool keepAlive : {true, false}) {
            HttpResponse hinted = HttpResponse::ok(body);
            hinted.interim = {status};
            hinted.headerDelayMs = 300;
            hinted.keepAlive = keepAlive;
            QTest::addRow("%d, then the 200 300 ms later, %s", status,
                keepAlive ? "kept alive" : "then closed")
                << hinted << previous;
        }
    }

    // Small answers refused at their heads are already read when the refusal comes; then the
    // server sends more on their connection, as a whole answer that could pass for b's.
    const QByteArray small = "small body\n";
    const auto refused = [&small](int status, const HttpHeaders &headers) {
        HttpResponse response = HttpResponse::ok(small);
        response.status = status;
        response.headers += headers;
        response.keepAlive = true;
        response.afterwards = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nstray bytes\n";
        response.afterwardsDelayMs = 200;
        return response;
    };
    HttpResponse gzipChunked = refused(200, {{"Transfer-Encoding", "gzip, chunked"}});
    gzipChunked.body = gzip(small);
    gzipChunked.framing = HttpResponse::Framing::Chunked;
    QTest::newRow("gzip, chunked") << gzipChunked << previous;
    HttpResponse chunkedWithLength
        = refused(200, {{"Content-Length", QByteArray::number(small.size())}});
    chunkedWithLength.framing = HttpResponse::Framing::Chunked;
    chunkedWithLength.setHeader("Transfer-Encoding", "chunked");
    QTest::newRow("chunked beside a Content-Length") << chunkedWithLength << previous;
    QTest::newRow("203") << refused(203, {}) << previous;
    QTest::newRow("206") << refused(206, {{"Content-Range", "bytes 0-10/200000"}}) << previous;
    HttpResponse notModified = refused(304, {});
    notModified.body.clear();
    QTest::newRow("304") << notModified << previous;
    // Its length is that of the file it stands for, and a body of that length follows late,
    // where the next answer's status line would be.
    HttpResponse notModifiedLength = refused(304, {{"Content-Length", "1000"}});
    notModifiedLength.body.clear();
    notModifiedLength.afterwards = QByteArray(1000, 'x');
    QTest::newRow("304 with a length") << notModifiedLength << previous;

    // Ended by the manager's own bound while Qt reads on.
    HttpResponse stalled = HttpResponse::ok(body);
    stalled.stallAfter = 300;
    stalled.keepAlive = true;
    QTest::newRow("stalled mid-body") << stalled << previous;

    // Saved once its listed length is in, while Qt reads on until the close: the rest of the
    // body is no part of the file, nor of the next.
    HttpResponse listed = HttpResponse::ok(body).setHeader("Content-Length", "150000, 150000");
    listed.keepAlive = true;
    QTest::newRow("saved by its listed length, more bytes after it") << listed << body.left(150000);

    // A connection whose answer was saved whole serves no later download either, also after a
    // 100, which Qt reads past.
    HttpResponse whole = HttpResponse::ok(body);
    whole.keepAlive = true;
    QTest::newRow("saved, kept alive") << whole << body;
    whole.interim = {100};
    whole.headerDelayMs = 300;
    QTest::newRow("100, then the 200 300 ms later, saved, kept alive") << whole << body;
}

// A download leaves nothing on its connection for a later one, whether its answer was refused,
// saved before Qt had read it to its end, or saved whole: the next download opens a new
// connection, so the file of the URL behind it is its own, never the rest of the earlier
// answer. A refused file fails like any other, retried within the budget, and its old file
// stays.
void TestDownloadManager::noConnectionServesTheNextDownload()
{
    QFETCH(HttpResponse, response);
    QFETCH(QByteArray, content);
    m_server.route("/files/a.bin", response);
    HttpResponse b = HttpResponse::ok("b's own body\n", "text/plain");
    b.keepAlive = true;
    m_server.route("/files/b.bin", b);
    const MessageCapture qtMessages("default");

    LimitedDownloadManager manager(shortStallWindow());
    manager.setOutputDir(m_out);
    writeFile(m_out + "/a.bin", "previous");
    Signals spies(&manager);
    manager.append(m_server.url("/files/a.bin"));
    manager.append(m_server.url("/files/b.bin"));
    QVERIFY(spies.finished.wait(60000));

    QCOMPARE(readFile(m_out + "/b.bin"), QByteArray("b's own body\n"));
    QCOMPARE(readFile(m_out + "/a.bin"), content);
    QCOMPARE(entries(m_out), (QStringList {"a.bin", "b.bin"}));
    QCOMPARE(qtMessages.warnings().filter(QStringLiteral("Internal problem")), QStringList());
    const QList<HttpRequest> requests = m_server.requests();
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.at(1).path(), QStringLiteral("/files/b.bin"));
    const bool saved = content != "previous";
    if (saved) {
        QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 2}, {1, 2}, {2, 2}}));
        QCOMPARE(requests.size(), 2);
    } else {
        // Once before b, which renews the budget, and five times after it.
        QCOMPARE(s_log.filter(QStringLiteral("Download error:")).size(), 6);
        QCOMPARE(spies.countList().last(), qMakePair(1, 2));
    }
    // No connection served a later request.
    for (int i = 0; i < requests.size(); ++i) {
        for (int j = i + 1; j < requests.size(); ++j) {
            QVERIFY2(requests.at(j).connection != requests.at(i).connection,
                qPrintable(QStringLiteral("request %1 (%2) came on the connection of request %3")
                               .arg(j)
                               .arg(requests.at(j).path())
                               .arg(i)));
        }
    }
}

void TestDownloadManager::nothingSentAfterASavedAnswerReachesALaterFile_data()
{
    QTest::addColumn<QByteArray>("afterwards"); // sent on first.bin's connection after its answer
    QTest::addColumn<int>("delayMs"); // after the answer

    const QByteArray elsewhere = m_elsewhere.url("/files/elsewhere.bin").toEncoded();
    const QList<QPair<const char *, QByteArray>> rows {
        {"301 to another path",
            "HTTP/1.1 301 Moved Permanently\r\nLocation: /files/other.bin\r\n"
            "Content-Length: 0\r\n\r\n"},
        {"307 to another path",
            "HTTP/1.1 307 Temporary Redirect\r\nLocation: /files/other.bin\r\n"
            "Content-Length: 0\r\n\r\n"},
        {"302 to another server",
            "HTTP/1.1 302 Found\r\nLocation: " + elsewhere + "\r\nContent-Length: 0\r\n\r\n"},
        {"a whole 200", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nstray bytes\n"},
        {"a 404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
        {"a 500", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"},
        {"bytes that begin no answer", "stray bytes\r\n\r\n"},
    };
    // At once, read with the answer or just after it; or once the next request could be on its
    // way on that connection.
    for (const int delayMs : {0, 300}) {
        for (const auto &row : rows)
            QTest::addRow("%s, %d ms after", row.first, delayMs) << row.second << delayMs;
    }
}

// Whatever a server sends on a kept-alive connection after an answer that was saved (a redirect,
// another whole answer, an error, bytes that begin no answer) and whatever it answers on that
// connection afterwards reach no later download: each download has a connection of its own,
// closed at its end. Every file of the queue is its own body, none is failed, counted as
// missing or fetched twice, and nothing leads to the redirects' targets.
void TestDownloadManager::nothingSentAfterASavedAnswerReachesALaterFile()
{
    QFETCH(QByteArray, afterwards);
    QFETCH(int, delayMs);
    const QStringList names {"first.bin", "next.bin", "third.bin", "fourth.bin"};
    for (const QString &name : names) {
        HttpResponse response = HttpResponse::ok(name.toLatin1() + "'s own body\n");
        response.keepAlive = true;
        if (name == names.first()) {
            response.afterwards = afterwards;
            response.afterwardsDelayMs = delayMs;
            response.answersAfterwards = true;
        }
        m_server.route("/files/" + name, response);
    }
    m_server.route("/files/other.bin", HttpResponse::ok("other.bin's body\n"));
    m_elsewhere.route("/files/elsewhere.bin", HttpResponse::ok("elsewhere.bin's body\n"));
    m_elsewhere.clearRequests();

    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    for (const QString &name : names)
        manager.append(m_server.url("/files/" + name));
    QVERIFY(spies.finished.wait(60000));

    for (const QString &name : names)
        QCOMPARE(readFile(m_out + '/' + name), name.toLatin1() + "'s own body\n");
    QCOMPARE(entries(m_out), (QStringList {"first.bin", "fourth.bin", "next.bin", "third.bin"}));
    QCOMPARE(s_log.filter(QStringLiteral("Download error:")), QStringList());
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    const QList<HttpRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), names.size());
    QSet<int> connections;
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(requests.at(i).path(), "/files/" + names.at(i));
        // The server is told, though this one keeps the connection all the same.
        QCOMPARE(requests.at(i).header("Connection"), QByteArray("close"));
        connections.insert(requests.at(i).connection);
    }
    QCOMPARE(connections.size(), names.size());
    QCOMPARE(m_elsewhere.requests().size(), 0);
}

void TestDownloadManager::unopenableTargets_data()
{
    QTest::addColumn<QString>("url"); // "@" stands for the server
    QTest::addColumn<bool>("folderIsFile");
    QTest::addColumn<QString>("warning");

    QTest::newRow("empty name")
        << "@/files/" << false
        << "Problem opening save file '' for download '@/files/': The URL names no file";
    QTest::newRow("dot") << "@/files/%2E" << false
                         << "Problem opening save file '.' for download '@/files/";
    QTest::newRow("dot dot") << "@/files/x/%2E%2E" << false
                             << "Problem opening save file '..' for download '@/files/x/";
    QTest::newRow("no path") << "@" << false << "Problem opening save file '' for download '@'";
    QTest::newRow("folder is a file")
        << "@/files/two.txt" << true
        << "Problem opening save file 'two.txt' for download '@/files/two.txt': ";
}

// A URL whose file cannot be opened is skipped: warned about, neither counted nor fetched,
// and the queue goes on.
void TestDownloadManager::unopenableTargets()
{
    QFETCH(QString, url);
    QFETCH(bool, folderIsFile);
    QFETCH(QString, warning);

    const QString server = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
    url.replace(QLatin1Char('@'), server);
    warning.replace(QLatin1Char('@'), server);
    QString folder = m_out;
    if (folderIsFile) {
        writeFile(m_dir->filePath("plain"), "a file");
        folder = m_dir->filePath("plain");
    }

    DownloadManager manager;
    manager.setOutputDir(folder);
    Signals spies(&manager);
    manager.append(QUrl::fromEncoded(url.toLatin1()));
    manager.append(m_server.url("/files/one.bin"));
    QVERIFY(spies.finished.wait(10000));

    QCOMPARE(spies.countList().first(), qMakePair(0, 2));
    QCOMPARE(spies.countList().at(1), qMakePair(0, 2));
    QCOMPARE(m_server.requests().size(), folderIsFile ? 0 : 1);
    QVERIFY2(!s_log.isEmpty() && s_log.first().startsWith(warning), qPrintable(s_log.value(0)));
    QCOMPARE(entries(m_dir->path()), folderIsFile ? QStringList {"plain"} : QStringList {"out"});
    if (!folderIsFile)
        QCOMPARE(entries(m_out), QStringList {"one.bin"});
}

void TestDownloadManager::linkInPlaceOfTheTarget_data()
{
    QTest::addColumn<QString>("linked"); // what the link says, from the output folder
    QTest::addColumn<bool>("linkedExists"); // a file is there
    QTest::addColumn<bool>("overwrite");

    QTest::newRow("to a file outside the folder") << "../outside.bin" << true << true;
    QTest::newRow("to a file outside, by its absolute path") << "@/outside.bin" << true << true;
    QTest::newRow("to nothing outside the folder") << "../outside.bin" << false << true;
    QTest::newRow("to nothing outside, without overwrite") << "../outside.bin" << false << false;
    QTest::newRow("to another file of the folder") << "other.bin" << true << true;
}

// A link in the place of the target is refused like a target that cannot be opened: what it
// leads to is neither written nor made, and the link stays.
void TestDownloadManager::linkInPlaceOfTheTarget()
{
    QFETCH(QString, linked);
    QFETCH(bool, linkedExists);
    QFETCH(bool, overwrite);
    linked.replace(QLatin1Char('@'), m_dir->path());

    DownloadManager manager;
    manager.setOutputDir(m_out);
    manager.setOverwrite(overwrite);
    const QUrl url = m_server.url("/files/one.bin");
    const QString link = manager.saveFileName(url);
    const QString reached = QDir::cleanPath(QDir(m_out).absoluteFilePath(linked));
    if (linkedExists)
        writeFile(reached, "not to be touched");
    QCOMPARE(
        symlink(QFile::encodeName(linked).constData(), QFile::encodeName(link).constData()), 0);
    const QStringList before = entries(m_dir->path()) + entries(m_out);

    Signals spies(&manager);
    manager.append(url);
    manager.append(m_server.url("/files/two.txt"));
    QVERIFY(spies.finished.wait(10000));

    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 2}, {0, 2}, {1, 2}}));
    QCOMPARE(m_server.requestCount("/files/one.bin"), 0);
    const QString warning
        = QStringLiteral("Problem opening save file 'one.bin' for download '%1': A symbolic link")
              .arg(url.toString());
    QVERIFY2(!s_log.isEmpty() && s_log.first().startsWith(warning), qPrintable(s_log.value(0)));
    QCOMPARE(QFile::symLinkTarget(link), reached);
    QCOMPARE(readFile(reached),
        linkedExists ? QByteArray("not to be touched") : QByteArray("<missing>"));
    QCOMPARE(entries(m_dir->path()) + entries(m_out), before + QStringList {"two.txt"});
}

// A download whose data cannot be saved under its name is a failure, not a file done.
void TestDownloadManager::unsavableDownloadIsNotCounted()
{
    HttpResponse slow = HttpResponse::ok(m_data);
    slow.pieces = HttpResponse::evenPieces(m_data.size(), 1000);
    slow.pieceDelayMs = 100;
    m_server.route("/files/slow.bin", slow);

    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    QSignalSpy requested(&m_server, &LocalHttpServer::requestReceived);
    manager.append(m_server.url("/files/slow.bin"));
    QVERIFY(requested.wait(10000));
    QVERIFY(QDir(m_out).removeRecursively());
    QVERIFY(spies.finished.wait(20000));

    QCOMPARE(spies.countList().last(), qMakePair(0, 1));
    QVERIFY(!QFileInfo::exists(m_out + "/slow.bin"));
}

void TestDownloadManager::stalledServerDoesNotHoldTheQueue_data()
{
    QTest::addColumn<HttpResponse>("response");

    HttpResponse silent = HttpResponse::ok(m_data);
    silent.headerDelayMs = -1;
    QTest::newRow("accepts and never answers") << silent;
    HttpResponse stalled = HttpResponse::ok(m_data);
    stalled.stallAfter = 300;
    QTest::newRow("stops mid-body") << stalled;
    HttpResponse trickle = HttpResponse::ok(m_data);
    trickle.pieces = HttpResponse::evenPieces(m_data.size(), 1);
    trickle.pieceDelayMs = 200;
    QTest::newRow("a byte at a time") << trickle;
    // The mark moves on with every KiB: left at the start, each byte after the first KiB
    // would restart the window.
    HttpResponse fastThenTrickle = HttpResponse::ok(m_data);
    fastThenTrickle.pieces = QList<int> {2000} + HttpResponse::evenPieces(m_data.size() - 2000, 1);
    fastThenTrickle.pieceDelayMs = 200;
    QTest::newRow("two KiB at once, then a byte at a time") << fastThenTrickle;
}

// A stalled transfer fails like any other and goes through the retry budget; the queue behind
// it goes on.
void TestDownloadManager::stalledServerDoesNotHoldTheQueue()
{
    QFETCH(HttpResponse, response);
    m_server.route("/files/stalling.bin", response);

    LimitedDownloadManager manager(shortStallWindow());
    manager.setOutputDir(m_out);
    const QString file = manager.saveFileName(m_server.url("/files/stalling.bin"));
    writeFile(file, "previous");
    Signals spies(&manager);
    manager.append(m_server.url("/files/stalling.bin"));
    manager.append(m_server.url("/files/two.txt"));
    // Six attempts of two seconds each: one before two.txt renews the budget, five after.
    QVERIFY(spies.finished.wait(60000));

    QCOMPARE(spies.countList().last(), qMakePair(1, 2));
    QCOMPARE(m_server.requestCount("/files/stalling.bin"), 6);
    QCOMPARE(readFile(m_out + "/two.txt"), QByteArray("second file\n"));
    QCOMPARE(readFile(file), QByteArray("previous"));
    QCOMPARE(entries(m_out), (QStringList {"stalling.bin", "two.txt"}));
    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    QCOMPARE(errors.size(), 6);
    for (const QString &error : errors)
        QCOMPARE(error, QStringLiteral("Download error:Stalled: less than 1024 bytes came in 2 s"));
}

void TestDownloadManager::downloadBeforeAnother(const QString &path,
    const DownloadManagerPrivate::Limits &limits, qint64 *firstEnd, QList<QPair<int, int>> *counts,
    const QString &before)
{
    LimitedDownloadManager manager(limits);
    manager.setOutputDir(m_out);
    writeFile(manager.saveFileName(m_server.url(path)), "previous");
    Signals spies(&manager);
    QElapsedTimer elapsed;
    elapsed.start();
    // The manager tells the counts just before it turns to the next URL: the download of path
    // starts after the first time, or the second with a file before it.
    qint64 started = -1;
    int turns = 0;
    const QObject context;
    connect(&manager, &DownloadManager::countDownloaded, &context,
        [&started, &turns, &elapsed, turn = before.isEmpty() ? 0 : 1] {
            if (turns++ == turn)
                started = elapsed.elapsed();
        });
    if (!before.isEmpty())
        manager.append(m_server.url(before));
    manager.append(m_server.url(path));
    manager.append(m_server.url("/files/two.txt"));
    const auto firstEnded = [this] {
        return !s_log.filter(QStringLiteral("Download error:")).isEmpty()
            || QFileInfo::exists(m_out + "/two.txt");
    };
    // The manager's bounds end the download; the wait only ends a hang.
    QTRY_VERIFY_WITH_TIMEOUT(firstEnded(), 60000);
    QVERIFY(started >= 0);
    *firstEnd = elapsed.elapsed() - started;
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_out + "/two.txt"), QByteArray("second file\n"), 30000);
    manager.stop();
    *counts = spies.countList();
}

void TestDownloadManager::slowTransferEndsWithinTheBound_data()
{
    QTest::addColumn<int>("pieces"); // of 1100 bytes
    QTest::addColumn<int>("pieceDelayMs");
    QTest::addColumn<bool>("saved");

    // Never stalls, yet brings about 2200 bytes a second; its body would last for minutes.
    QTest::newRow("a trickle") << 1000 << 500 << false;
    // Slow too, and longer than the grace, yet fast enough on average.
    QTest::newRow("slow, above the rate") << 100 << 50 << true;
}

// However a transfer trickles, it ends within a bound, and the queue behind it goes on.
void TestDownloadManager::slowTransferEndsWithinTheBound()
{
    QFETCH(int, pieces);
    QFETCH(int, pieceDelayMs);
    QFETCH(bool, saved);

    const QByteArray content = randomText(pieces * 1100);
    HttpResponse slow = HttpResponse::ok(content);
    slow.framing = HttpResponse::Framing::CloseDelimited;
    slow.pieces = HttpResponse::evenPieces(content.size(), 1100);
    slow.pieceDelayMs = pieceDelayMs;
    m_server.route("/files/slow.bin", slow);

    DownloadManagerPrivate::Limits limits;
    limits.stallWindowMs = 10000;
    limits.rateGraceMs = 3000;
    limits.minimumRate = 4096;
    const QString file = m_out + "/slow.bin";
    qint64 firstEnd = 0;
    QList<QPair<int, int>> counts;
    downloadBeforeAnother("/files/slow.bin", limits, &firstEnd, &counts);
    if (QTest::currentTestFailed())
        return;

    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    if (saved) {
        QCOMPARE(readFile(file), content);
        QCOMPARE(errors, QStringList());
        return;
    }
    QCOMPARE(counts.mid(0, 3), (QList<QPair<int, int>> {{0, 2}, {0, 2}, {1, 2}}));
    QVERIFY2(!errors.isEmpty() && errors.first().startsWith("Download error:Too slow:"),
        qPrintable(errors.value(0)));
    // Not before the grace is over.
    QVERIFY2(firstEnd >= limits.rateGraceMs, qPrintable(QString::number(firstEnd)));
    QCOMPARE(readFile(file), QByteArray("previous"));
    QCOMPARE(entries(m_out), (QStringList {"slow.bin", "two.txt"}));
}

void TestDownloadManager::rateCountsFromTheFirstByte_data()
{
    QTest::addColumn<int>("headerDelayMs");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("pieceDelayMs");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("second"); // after a fast download of more bytes, in the same manager

    // The limits below: 4096 bytes a second, a grace of 3 s and a window of 6 s (longer than
    // the grace, so that where the window starts shows too), a stall window of 3 s. Pieces go
    // on schedule, so that a busy machine does not slow the server down.
    struct Row
    {
        const char *name;
        int headerDelayMs;
        int pieceSize;
        int pieceDelayMs;
        int pieces;
        bool saved;
    };
    const Row rows[] = {
        {"waits most of the stall window, then one and a half times the minimum", 2000, 1536, 250,
            36, true},
        {"the minimum itself, in small pieces", 0, 1024, 250, 40, true},
        {"the minimum itself, in pieces two seconds apart", 0, 8192, 2000, 5, true},
        {"waits most of the stall window, then half the minimum", 2000, 512, 250, 60, false},
    };
    for (const bool second : {false, true}) {
        for (const Row &row : rows) {
            QTest::addRow("%s%s", row.name, second ? ", after another download" : "")
                << row.headerDelayMs << row.pieceSize << row.pieceDelayMs << row.pieces << row.saved
                << second;
        }
    }
}

// The rate is a body's: the wait for its first byte is the stall window's, and a link that
// brings the minimum rate, however its bytes are cut into pieces, is saved. One below it still
// fails once the grace after its first byte is over. So for every download of a manager: the
// grace and the window of a later one start at its own first byte, not at an earlier one's.
void TestDownloadManager::rateCountsFromTheFirstByte()
{
    QFETCH(int, headerDelayMs);
    QFETCH(int, pieceSize);
    QFETCH(int, pieceDelayMs);
    QFETCH(int, pieces);
    QFETCH(bool, saved);
    QFETCH(bool, second);

    const QByteArray content = randomText(pieces * pieceSize);
    HttpResponse slow = HttpResponse::ok(content);
    slow.headerDelayMs = headerDelayMs;
    slow.pieces = HttpResponse::evenPieces(content.size(), pieceSize);
    slow.pieceDelayMs = pieceDelayMs;
    slow.onSchedule = true;
    m_server.route("/files/slow.bin", slow);
    m_server.route("/files/fast.bin", HttpResponse::ok(randomText(200000)));

    DownloadManagerPrivate::Limits limits;
    limits.stallWindowMs = 3000;
    limits.rateGraceMs = 3000;
    limits.rateWindowMs = 6000;
    limits.minimumRate = 4096;
    qint64 firstEnd = 0;
    QList<QPair<int, int>> counts;
    downloadBeforeAnother("/files/slow.bin", limits, &firstEnd, &counts,
        second ? QStringLiteral("/files/fast.bin") : QString());
    if (QTest::currentTestFailed())
        return;

    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    if (saved) {
        QCOMPARE(errors, QStringList());
        QCOMPARE(readFile(m_out + "/slow.bin"), content);
        return;
    }
    QVERIFY2(!errors.isEmpty() && errors.first().startsWith("Download error:Too slow:"),
        qPrintable(errors.value(0)));
    QVERIFY2(firstEnd >= headerDelayMs + limits.rateGraceMs, qPrintable(QString::number(firstEnd)));
    QCOMPARE(readFile(m_out + "/slow.bin"), QByteArray("previous"));
}

void TestDownloadManager::bodyLengthByItsFraming_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("logged"); // first "Download error:" line; "" for a file saved
    QTest::addColumn<QByteArray>("content"); // of the file saved

    // A Transfer-Encoding decides alone, and a Content-Length beside it is refused, whatever
    // it says: a party on the way may frame the message by the other. Without one, a
    // Content-Length of one number or of a list of the same number is the length, and any other
    // is refused. Qt trusts only one number and reads any other body until the server closes
    // the connection: kept alive, it never ends by itself.
    const QByteArray body = randomText(200000);
    const auto framed = [&body](HttpResponse::Framing framing, const HttpHeaders &headers) {
        HttpResponse response = HttpResponse::ok(body);
        response.framing = framing;
        if (framing == HttpResponse::Framing::Chunked)
            response.pieces = HttpResponse::evenPieces(body.size(), 50000);
        response.headers += headers;
        return response;
    };
    using Framing = HttpResponse::Framing;
    const HttpHeaders chunks {{"Transfer-Encoding", "chunked"}};
    const auto length = [](const QByteArray &value) {
        return HttpHeaders {{"Content-Length", value}};
    };
    const QString refusedBoth = QStringLiteral(
        "Download error:Refused a body with Transfer-Encoding \"chunked\" and Content-Length "
        "\"%1\": its length is not certain");
    const QString unreadable = QStringLiteral(
        "Download error:Refused a body whose Content-Length \"%1\" is not one number");
    HttpResponse zeros = framed(Framing::ContentLength, length("0, 0"));
    zeros.body.clear();
    HttpResponse nothing = framed(Framing::ContentLength, length("0, 1000"));
    nothing.body.clear();

    struct Row
    {
        const char *name;
        HttpResponse response;
        QString logged;
        QByteArray content;
    };
    const Row rows[] = {
        {"chunked", framed(Framing::Chunked, {}), QString(), body},
        // Transfer codings are named in any case.
        {"Chunked", framed(Framing::Chunked, {{"Transfer-Encoding", "Chunked"}}), QString(), body},
        {"CHUNKED", framed(Framing::Chunked, {{"Transfer-Encoding", "CHUNKED"}}), QString(), body},
        {"cHuNkEd, the header's name in lower case",
            framed(Framing::Chunked, {{"transfer-encoding", "cHuNkEd"}}), QString(), body},
        {"one number", framed(Framing::ContentLength, {}), QString(), body},
        {"equal numbers", framed(Framing::ContentLength, length("200000, 200000")), QString(),
            body},
        {"the header twice", framed(Framing::ContentLength, length("200000") + length("200000")),
            QString(), body},
        {"equal zeros", zeros, QString(), QByteArray()},
        // As with one number, what follows the length is no part of the body.
        {"equal numbers, more bytes", framed(Framing::ContentLength, length("150000, 150000")),
            QString(), body.left(150000)},
        {"chunked with one number", framed(Framing::Chunked, chunks + length("1000")),
            refusedBoth.arg("1000"), QByteArray()},
        {"chunked with equal numbers", framed(Framing::Chunked, chunks + length("1000, 1000")),
            refusedBoth.arg("1000, 1000"), QByteArray()},
        {"chunked with a zero", framed(Framing::Chunked, chunks + length("0")),
            refusedBoth.arg("0"), QByteArray()},
        {"chunked with equal zeros", framed(Framing::Chunked, chunks + length("0, 0")),
            refusedBoth.arg("0, 0"), QByteArray()},
        {"chunked with its own length", framed(Framing::Chunked, chunks + length("200000")),
            refusedBoth.arg("200000"), QByteArray()},
        {"chunked twice",
            framed(Framing::Chunked,
                {{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}),
            "Download error:Refused a body with Transfer-Encoding \"chunked, chunked\": only "
            "chunked is understood",
            QByteArray()},
        {"unequal numbers", framed(Framing::ContentLength, length("200000, 100000")),
            unreadable.arg("200000, 100000"), QByteArray()},
        {"the header twice, unequal",
            framed(Framing::ContentLength, length("200000") + length("100000")),
            unreadable.arg("200000, 100000"), QByteArray()},
        {"a number with a tail", framed(Framing::ContentLength, length("200000x")),
            unreadable.arg("200000x"), QByteArray()},
        {"a negative number", framed(Framing::ContentLength, length("-1")), unreadable.arg("-1"),
            QByteArray()},
        {"empty", framed(Framing::ContentLength, length("")), unreadable.arg(""), QByteArray()},
        // Refused by its head: kept alive, no byte would come to refuse it by.
        {"unequal numbers and no body", nothing, unreadable.arg("0, 1000"), QByteArray()},
    };
    for (const bool keepAlive : {true, false}) {
        for (const Row &row : rows) {
            HttpResponse response = row.response;
            response.keepAlive = keepAlive;
            QTest::addRow("%s, %s", row.name, keepAlive ? "kept alive" : "closed")
                << response << row.logged << row.content;
        }
    }
    // Without a length the close ends the body; kept alive, nothing would.
    QTest::newRow("none, closed") << framed(Framing::CloseDelimited, {}) << QString() << body;
    // A body cut short by the close is not whole, whatever its length says.
    HttpResponse cut = framed(Framing::ContentLength, length("200000, 200000"));
    cut.cutAfter = 100000;
    QTest::newRow("equal numbers, cut at half")
        << cut << "Download error:Connection closed after 100000 of 200000 bytes" << QByteArray();
    cut = framed(Framing::ContentLength, length("200000x"));
    cut.cutAfter = 100000;
    QTest::newRow("a number with a tail, cut at half")
        << cut << unreadable.arg("200000x") << QByteArray();
    cut = framed(Framing::ContentLength, length("-1"));
    cut.cutAfter = 100000;
    QTest::newRow("a negative number, cut at half") << cut << unreadable.arg("-1") << QByteArray();
}

// The body's length is decided by its framing, step by step as RFC 9112 does: a body whose end
// is certain is saved whole (and ends once its listed length is in, whether the server keeps
// the connection or closes it); any other is refused like a failure, retried within the
// budget, and the old file stays. Never a cut or empty file in its place; the queue goes on.
void TestDownloadManager::bodyLengthByItsFraming()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, logged);
    QFETCH(QByteArray, content);
    m_server.route("/files/framed.bin", response);
    // Qt complains of a reply aborted inside its own signals, and may then misbehave.
    const MessageCapture qtMessages("default");

    // A body that waits for the close stalls: it would fail only after the window, and the
    // wait below ends long before.
    DownloadManagerPrivate::Limits limits;
    limits.stallWindowMs = 10 * 60 * 1000;
    LimitedDownloadManager manager(limits);
    manager.setOutputDir(m_out);
    writeFile(m_out + "/framed.bin", "previous");
    Signals spies(&manager);
    manager.append(m_server.url("/files/framed.bin"));
    manager.append(m_server.url("/files/two.txt"));
    QVERIFY(spies.finished.wait(60000));

    QCOMPARE(readFile(m_out + "/two.txt"), QByteArray("second file\n"));
    QCOMPARE(entries(m_out), (QStringList {"framed.bin", "two.txt"}));
    QCOMPARE(qtMessages.warnings().filter(QStringLiteral("Internal problem")), QStringList());
    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    if (logged.isEmpty()) {
        QCOMPARE(errors, QStringList());
        QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 2}, {1, 2}, {2, 2}}));
        QCOMPARE(readFile(m_out + "/framed.bin"), content);
        return;
    }
    // Once before two.txt, which renews the budget, and five times after it.
    QCOMPARE(errors.size(), 6);
    QVERIFY2(errors.first().startsWith(logged), qPrintable(errors.first()));
    QCOMPARE(spies.countList().last(), qMakePair(1, 2));
    QCOMPARE(readFile(m_out + "/framed.bin"), QByteArray("previous"));
}

void TestDownloadManager::everyDownloadEnds_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<int>("maximumDurationMs");
    QTest::addColumn<QString>("logged"); // the start of the first "Download error:" line

    const int longest = DownloadManagerPrivate::Limits().maximumDurationMs;
    // Two MiB at once would earn half an hour at the minimum rate on average; the trickle
    // after them, 200 bytes a second, lasts minutes and never stalls.
    const int fast = 2 * 1024 * 1024;
    HttpResponse fastThenTrickle = HttpResponse::ok(QByteArray(fast + 100000, 'f'));
    fastThenTrickle.pieces = QList<int> {fast} + HttpResponse::evenPieces(100000, 100);
    fastThenTrickle.pieceDelayMs = 500;
    QTest::newRow("a fast start, then a trickle")
        << fastThenTrickle << longest << "Download error:Too slow:";
    // Twenty times the minimum rate, for minutes.
    HttpResponse steady = HttpResponse::ok(QByteArray(10000 * 1100, 's'));
    steady.pieces = HttpResponse::evenPieces(steady.body.size(), 1100);
    steady.pieceDelayMs = 50;
    const QString tooLong = "Download error:Took too long: a download may take at most 3 s";
    QTest::newRow("a steady body with a length") << steady << 3000 << tooLong;
    steady.framing = HttpResponse::Framing::CloseDelimited;
    QTest::newRow("a steady body without a length") << steady << 3000 << tooLong;
    steady.framing = HttpResponse::Framing::Chunked;
    QTest::newRow("a steady chunked body") << steady << 3000 << tooLong;
}

// However fast a transfer starts and however long its body, it ends: when it falls below the
// minimum rate over the last window, and at the latest after the longest time a download may
// take. The queue behind it goes on, and the previous file stays.
void TestDownloadManager::everyDownloadEnds()
{
    QFETCH(HttpResponse, response);
    QFETCH(int, maximumDurationMs);
    QFETCH(QString, logged);
    m_server.route("/files/long.bin", response);

    DownloadManagerPrivate::Limits limits;
    limits.rateGraceMs = 2000;
    limits.rateWindowMs = 2000;
    limits.minimumRate = 1024;
    limits.maximumDurationMs = maximumDurationMs;
    qint64 firstEnd = 0;
    QList<QPair<int, int>> counts;
    downloadBeforeAnother("/files/long.bin", limits, &firstEnd, &counts);
    if (QTest::currentTestFailed())
        return;

    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    QVERIFY2(!errors.isEmpty() && errors.first().startsWith(logged), qPrintable(errors.value(0)));
    // Not before its bound.
    const int bound
        = logged.contains(QStringLiteral("Too slow")) ? limits.rateGraceMs : maximumDurationMs;
    QVERIFY2(firstEnd >= bound, qPrintable(QString::number(firstEnd)));
    QCOMPARE(counts.mid(0, 3), (QList<QPair<int, int>> {{0, 2}, {0, 2}, {1, 2}}));
    QCOMPARE(readFile(m_out + "/long.bin"), QByteArray("previous"));
    QCOMPARE(entries(m_out), (QStringList {"long.bin", "two.txt"}));
}

void TestDownloadManager::refusedWriteEndsTheDownload_data()
{
    QTest::addColumn<HttpResponse>("response");

    QTest::newRow("body longer than a file may be") << HttpResponse::ok(QByteArray(200000, 'b'));
    HttpResponse endless = HttpResponse::ok(m_data);
    endless.endless = true;
    QTest::newRow("body without end") << endless;
}

// The first write that the disk refuses ends the download, naming the write's error.
void TestDownloadManager::refusedWriteEndsTheDownload()
{
    QFETCH(HttpResponse, response);
    m_server.route("/files/large.bin", response);

    DownloadManager manager;
    manager.setOutputDir(m_out);
    const QString file = manager.saveFileName(m_server.url("/files/large.bin"));
    writeFile(file, "previous");
    Signals spies(&manager);
    {
        const FileSizeLimit limit(100 * 1024);
        QVERIFY(limit.isSet());
        manager.append(m_server.url("/files/large.bin"));
        QVERIFY(spies.finished.wait(30000));
    }

    QCOMPARE(spies.countList().last(), qMakePair(0, 1));
    QCOMPARE(m_server.requestCount("/files/large.bin"), 5);
    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    QCOMPARE(errors.size(), 5);
    QCOMPARE(errors.first(), QStringLiteral("Download error:File too large"));
    for (const auto &arguments : spies.progress)
        QVERIFY2(arguments.at(1).toInt() < 100, qPrintable(arguments.at(1).toString()));
    QCOMPARE(readFile(file), QByteArray("previous"));
    QCOMPARE(entries(m_out), QStringList {"large.bin"});
}

// Beyond the file-size limit the download fails as on a full disk, and the process lives on.
void TestDownloadManager::fileSizeLimitEndsOnlyTheDownload()
{
    m_server.route("/files/large.bin", HttpResponse::ok(QByteArray(200000, 'b')));
    QVERIFY(QDir().mkpath(m_out));
    const QString file = QDir(m_out).filePath(QStringLiteral("large.bin"));
    writeFile(file, "previous");

    const velkaron::test::ChildResult result
        = velkaron::test::runChild(QStringLiteral("downloadBeyondTheLimit"),
            {m_server.url("/files/large.bin").toString(), m_out});
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.standardOutput.contains("Download error:File too large\n"),
        result.standardOutput.constData());
    QCOMPARE(readFile(file), QByteArray("previous"));
}

// A body that never ends stops before the disk of its folder is full.
void TestDownloadManager::endlessBodyLeavesTheDiskReserve()
{
    HttpResponse endless = HttpResponse::ok(m_data);
    endless.endless = true;
    m_server.route("/files/endless.bin", endless);

    DownloadManagerPrivate::Limits limits;
    // Other programs write and free space meanwhile: that only moves the point where the
    // download stops, by hundreds of MiB on a shared machine, which a busy machine's download
    // takes minutes to write.
    limits.diskReserve = QStorageInfo(m_dir->path()).bytesAvailable() - 8 * 1024 * 1024;
    LimitedDownloadManager manager(limits);
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    manager.append(m_server.url("/files/endless.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!s_log.filter(QStringLiteral("Download error:")).isEmpty(), 300000);
    manager.stop();

    QVERIFY2(s_log.filter(QStringLiteral("Download error:"))
                 .first()
                 .startsWith(QStringLiteral("Download error:Not enough free disk space")),
        qPrintable(s_log.join(QLatin1Char('\n'))));
    QCOMPARE(spies.finished.size(), 1);
    QCOMPARE(entries(m_out), QStringList());
}

// While the owner's thread is busy, the body is not read ahead into memory.
void TestDownloadManager::fastBodyWaitsInTheNetwork()
{
    HttpResponse endless = HttpResponse::ok(m_data);
    endless.endless = true;
    m_server.route("/files/endless.bin", endless);

    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    manager.append(m_server.url("/files/endless.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.bytesSent("/files/endless.bin") > 0, 10000);
    const qint64 before = m_server.bytesSent("/files/endless.bin");
    QThread::sleep(3);
    // Socket buffers and a little of Qt's; unbounded, Qt reads hundreds of MiB meanwhile.
    const qint64 ahead = m_server.bytesSent("/files/endless.bin") - before;
    QVERIFY2(ahead < 32 * 1024 * 1024, qPrintable(QString::number(ahead)));
    manager.stop();
    QCOMPARE(spies.finished.size(), 1);
}

void TestDownloadManager::killedDownloadLeavesNothing_data()
{
    QTest::addColumn<bool>("named"); // temporary files, as where the system has no others
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGKILL") << false << int(SIGKILL);
    QTest::newRow("SIGTERM") << false << int(SIGTERM);
    QTest::newRow("SIGKILL, named temporary files") << true << int(SIGKILL);
    QTest::newRow("SIGTERM, named temporary files") << true << int(SIGTERM);
}

// A process killed mid-body leaves nothing in the folder; where its temporary file had to have
// a name, the next download into the folder removes it. The previous file stays as it was.
void TestDownloadManager::killedDownloadLeavesNothing()
{
    QFETCH(bool, named);
    QFETCH(int, signal);
    HttpResponse big = HttpResponse::ok(QByteArray(6 * mebibyte, 'k'));
    big.stallAfter = 4 * mebibyte;
    m_server.route("/files/big.bin", big);
    QVERIFY(QDir().mkpath(m_out));
    writeFile(m_out + "/big.bin", "previous");

    const QString problem
        = killMidBody(m_server.url("/files/big.bin").toString(), m_out, named, signal);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QStringList left = entries(m_out);
    if (named) {
        QCOMPARE(left.size(), 2);
        QVERIFY2(left.at(0).startsWith(".download-"), qPrintable(left.at(0)));
        QCOMPARE(QFileInfo(m_out + '/' + left.at(0)).size(), qint64(4 * mebibyte));
    } else {
        QCOMPARE(left, QStringList {"big.bin"});
    }

    LimitedDownloadManager manager(DownloadManagerPrivate::Limits(), named);
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    manager.append(m_server.url("/files/two.txt"));
    QVERIFY(spies.finished.wait(20000));
    QCOMPARE(entries(m_out), (QStringList {"big.bin", "two.txt"}));
    QCOMPARE(readFile(m_out + "/big.bin"), QByteArray("previous"));
}

void TestDownloadManager::killedDownloadsLeaveASmallDiskFree_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGKILL") << false << int(SIGKILL);
    QTest::newRow("SIGTERM, named temporary files") << true << int(SIGTERM);
}

// On a disk too small for a killed download's data and the next file together, the next file
// still fits, and the disk has all the space back.
void TestDownloadManager::killedDownloadsLeaveASmallDiskFree()
{
    QFETCH(bool, named);
    QFETCH(int, signal);
    HttpResponse big = HttpResponse::ok(QByteArray(6 * mebibyte, 'k'));
    big.stallAfter = 4 * mebibyte;
    m_server.route("/files/big.bin", big);
    const QByteArray next(3 * mebibyte, 'n');
    m_server.route("/files/next.bin", HttpResponse::ok(next));

    const velkaron::test::ChildResult result = velkaron::test::runChild(
        QStringLiteral("afterAKillOnASmallDisk"),
        {m_server.url("/files/big.bin").toString(), m_server.url("/files/next.bin").toString(),
            m_dir->filePath(QStringLiteral("small")),
            named ? QStringLiteral("named") : QStringLiteral("unnamed"), QString::number(signal)});
    if (result.finished && result.exitCode == 77)
        QSKIP(result.standardOutput.trimmed().constData());
    QVERIFY2(result.finished && result.exitStatus == QProcess::NormalExit && result.exitCode == 0,
        result.standardError.constData());
    const QJsonObject report = QJsonDocument::fromJson(result.standardOutput).object();
    const qint64 freeBefore = qint64(report["freeBefore"].toDouble());
    const QStringList afterKill = report["afterKill"].toVariant().toStringList();
    if (named) {
        QCOMPARE(afterKill.size(), 1);
        QCOMPARE(qint64(report["freeAfterKill"].toDouble()), freeBefore - 4 * mebibyte);
    } else {
        QCOMPARE(afterKill, QStringList());
        QCOMPARE(qint64(report["freeAfterKill"].toDouble()), freeBefore);
    }
    QCOMPARE(report["errors"].toVariant().toStringList(), QStringList());
    QCOMPARE(report["entries"].toVariant().toStringList(), QStringList {"next.bin"});
    QCOMPARE(qint64(report["freeAtEnd"].toDouble()), freeBefore - next.size());
}

// Opening a folder removes the temporary files of downloads whose process is gone, and nothing
// else: no link (whatever it leads to), folder, pipe, second name of a file, file of another
// user or of any other name than the exact form of a temporary file (the user's own
// ".download-cafe"), and no temporary file of a download that still runs.
void TestDownloadManager::onlyDeadTemporariesAreRemoved()
{
    HttpResponse slow = HttpResponse::ok(m_data);
    slow.pieces = HttpResponse::evenPieces(m_data.size(), 1000);
    slow.pieceDelayMs = 1000;
    m_server.route("/files/slow.bin", slow);

    // A download that runs meanwhile, with a temporary file of a name.
    LimitedDownloadManager running(DownloadManagerPrivate::Limits(), true);
    running.setOutputDir(m_out);
    Signals runningSpies(&running);
    running.append(m_server.url("/files/slow.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!runningSpies.progress.isEmpty(), 20000);
    const QStringList live = entries(m_out);
    QCOMPARE(live.size(), 1);

    const auto at = [this](const char *name) {
        return QFile::encodeName(m_out + QLatin1Char('/') + QLatin1String(name));
    };
    const QString outside = m_dir->filePath(QStringLiteral("outside.bin"));
    writeFile(outside, "outside");
    QStringList kept = live;
    const auto keep = [&kept](const char *name) { kept << QString::fromLatin1(name); };
    QCOMPARE(symlink(QFile::encodeName(outside).constData(), at(".download-00000000000000a1")), 0);
    keep(".download-00000000000000a1");
    QCOMPARE(symlink("nowhere", at(".download-00000000000000a2")), 0);
    keep(".download-00000000000000a2");
    QCOMPARE(mkdir(at(".download-00000000000000a3"), 0700), 0);
    writeFile(m_out + "/.download-00000000000000a3/inside", "inside");
    keep(".download-00000000000000a3");
    QCOMPARE(mkfifo(at(".download-00000000000000a4"), 0600), 0);
    keep(".download-00000000000000a4");
    QCOMPARE(link(QFile::encodeName(outside).constData(), at(".download-00000000000000a5")), 0);
    keep(".download-00000000000000a5");
    // Names near the form: another word, short or long, capitals, no digits.
    for (const char *name :
        {".download-notours", ".download-cafe", ".download-3fa9", ".download-00000000000000a",
            ".download-00000000000000a70", ".download-00000000000000A8", ".download-"}) {
        writeFile(m_out + QLatin1Char('/') + QLatin1String(name), "a user's file");
        keep(name);
    }
    if (geteuid() == 0) {
        writeFile(m_out + "/.download-00000000000000a6", "another user's");
        QCOMPARE(chown(at(".download-00000000000000a6"), 65534, 65534), 0);
        keep(".download-00000000000000a6");
    }
    // Left by killed downloads.
    writeFile(m_out + "/.download-00000000000000d1", "dead");
    writeFile(m_out + "/.download-0123456789abcdef", "dead");

    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    manager.append(m_server.url("/files/two.txt"));
    QVERIFY(spies.finished.wait(20000));
    QVERIFY2(runningSpies.finished.isEmpty(), "the slow download ended too soon to tell");

    kept << "two.txt";
    kept.sort(Qt::CaseInsensitive);
    QCOMPARE(entries(m_out), kept);
    QCOMPARE(readFile(outside), QByteArray("outside"));
    QCOMPARE(QFile::symLinkTarget(m_out + "/.download-00000000000000a1"), outside);
    QCOMPARE(readFile(m_out + "/.download-00000000000000a3/inside"), QByteArray("inside"));

    // The download whose temporary file was kept ends as it would have.
    QVERIFY(runningSpies.finished.wait(30000));
    QCOMPARE(s_log.filter(QStringLiteral("Download error:")), QStringList());
    QCOMPARE(readFile(m_out + "/slow.bin"), m_data);
}

// A manager looks through a folder for dead temporary files once, at its first download
// there, so that a folder of many files is not listed for every file; a folder put in the
// place of one is another folder, and another manager looks again.
void TestDownloadManager::eachFolderIsSweptOncePerManager()
{
    const auto download = [this](DownloadManager &manager, const QString &path) {
        Signals spies(&manager);
        manager.append(m_server.url(path));
        return spies.finished.wait(20000) && spies.countList().last().first > 0;
    };
    const QString dead = QStringLiteral("/.download-00000000000000d");
    DownloadManager manager;
    manager.setEnableLog(false);
    manager.setOutputDir(m_out);
    writeFile(m_out + dead + "1", "dead");
    QVERIFY(download(manager, "/files/one.bin"));
    QCOMPARE(entries(m_out), QStringList {"one.bin"});

    writeFile(m_out + dead + "2", "dead, after the look");
    QVERIFY(download(manager, "/files/two.txt"));
    QCOMPARE(entries(m_out), (QStringList {".download-00000000000000d2", "one.bin", "two.txt"}));

    const QString other = m_dir->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    writeFile(other + dead + "3", "dead");
    manager.setOutputDir(other);
    QVERIFY(download(manager, "/files/one.bin"));
    QCOMPARE(entries(other), QStringList {"one.bin"});

    const QString moved = m_dir->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(m_out, moved));
    QVERIFY(QDir().mkpath(m_out));
    writeFile(m_out + dead + "4", "dead, in a new folder of the same name");
    manager.setOutputDir(m_out);
    QVERIFY(download(manager, "/files/two.txt"));
    QCOMPARE(entries(m_out), QStringList {"two.txt"});

    DownloadManager another;
    another.setEnableLog(false);
    another.setOutputDir(moved);
    QVERIFY(download(another, "/files/one.bin"));
    QCOMPARE(entries(moved), (QStringList {"one.bin", "two.txt"}));
}

void TestDownloadManager::theSweepRemovesOnlyTheFileItJudged_data()
{
    QTest::addColumn<bool>("afterLocking"); // or before the sweep opens the name

    QTest::newRow("put in place before it is opened") << false;
    QTest::newRow("put in place once it is locked") << true;
}

// The sweep removes the dead file it looked at, locked and found under its name, and nothing
// put in its place meanwhile: a file renamed over the name between the look and the opening,
// or between the lock and the removal, stays.
void TestDownloadManager::theSweepRemovesOnlyTheFileItJudged()
{
    QFETCH(bool, afterLocking);
    QVERIFY(QDir().mkpath(m_out));
    const QString dead = m_out + QLatin1Char('/') + QLatin1String(deadName);
    writeFile(dead, "dead");
    const QString replacement = m_dir->filePath(QStringLiteral("replacement"));
    writeFile(replacement, "put in place");
    QCOMPARE(stat(QFile::encodeName(dead).constData(), &s_dead), 0);
    s_replacement = QFile::encodeName(replacement);
    s_replaced = QFile::encodeName(dead);
    s_replacements = 0;
    std::atomic<bool> &race = afterLocking ? s_replaceAfterLocking : s_replaceBeforeOpening;
    race = true;
    const auto disarm = qScopeGuard([&race] { race = false; });

    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    manager.append(m_server.url("/files/two.txt"));
    QVERIFY(spies.finished.wait(20000));

    QCOMPARE(s_replacements.load(), 1);
    QCOMPARE(readFile(dead), QByteArray("put in place"));
    QCOMPARE(entries(m_out), (QStringList {QLatin1String(deadName), "two.txt"}));
    QCOMPARE(s_log.filter(QStringLiteral("Download error:")), QStringList());
}

void TestDownloadManager::aTemporaryOnItsWayInIsNotDead_data()
{
    QTest::addColumn<bool>("named");

    QTest::newRow("without a name until committed") << false;
    QTest::newRow("named temporary files") << true;
}

// A temporary file that has its hidden name on its way to the target's (named just before the
// rename) belongs to a live download: another target opened in the folder at that moment,
// which looks through the folder for dead ones, leaves it.
void TestDownloadManager::aTemporaryOnItsWayInIsNotDead()
{
    QFETCH(bool, named);
    LimitedDownloadManager manager(DownloadManagerPrivate::Limits(), named);
    manager.setOutputDir(m_out);
    writeFile(m_out + "/one.bin", "previous");
    s_folder = m_out;
    s_otherOpened = QStringLiteral("<not opened>");
    s_hiddenBefore.clear();
    s_hiddenAfter.clear();
    s_openAnotherBeforeRenaming = true;
    const auto disarm = qScopeGuard([] { s_openAnotherBeforeRenaming = false; });
    Signals spies(&manager);
    manager.append(m_server.url("/files/one.bin"));
    QVERIFY(spies.finished.wait(20000));

    QCOMPARE(s_otherOpened, QString());
    QCOMPARE(s_hiddenBefore.size(), 1);
    QCOMPARE(s_hiddenAfter, s_hiddenBefore);
    QCOMPARE(s_log.filter(QStringLiteral("Download error:")), QStringList());
    QCOMPARE(readFile(m_out + "/one.bin"), m_data.left(1000));
    QCOMPARE(entries(m_out), QStringList {"one.bin"});
}

void TestDownloadManager::aNewTemporaryTakenByASweepIsNotUsed_data()
{
    QTest::addColumn<bool>("holding"); // the sweep still holds the file's lock, or let it go

    QTest::newRow("the sweep holds the lock") << true;
    QTest::newRow("the sweep has let the lock go") << false;
}

// Where temporary files have names, another process's sweep may take a new one for a dead one
// between its making and its lock, and remove its name: the download makes another and writes
// nothing to the file without a name, which no commit could name.
void TestDownloadManager::aNewTemporaryTakenByASweepIsNotUsed()
{
    QFETCH(bool, holding);
    LimitedDownloadManager manager(DownloadManagerPrivate::Limits(), true);
    manager.setOutputDir(m_out);
    const auto closeTaken = qScopeGuard([] {
        s_sweepTakesTheNew = SweepTakes::Never;
        for (int *descriptor : {&s_taken, &s_takenLocked}) {
            if (*descriptor >= 0)
                ::close(*descriptor);
            *descriptor = -1;
        }
    });
    s_sweepTakesTheNew = holding ? SweepTakes::HoldingTheLock : SweepTakes::LettingTheLockGo;
    Signals spies(&manager);
    manager.append(m_server.url("/files/one.bin"));
    QVERIFY(spies.finished.wait(20000));

    QVERIFY2(s_sweepTakesTheNew.load() == SweepTakes::Never, "no sweep took the temporary file");
    QVERIFY(s_taken >= 0);
    QCOMPARE(s_takenLocked >= 0, holding);
    struct stat taken;
    QCOMPARE(fstat(s_taken, &taken), 0);
    QCOMPARE(qint64(taken.st_nlink), qint64(0));
    QCOMPARE(qint64(taken.st_size), qint64(0));
    QCOMPARE(s_log.filter(QStringLiteral("Download error:")), QStringList());
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 1}, {1, 1}}));
    QCOMPARE(readFile(m_out + "/one.bin"), m_data.left(1000));
    QCOMPARE(entries(m_out), QStringList {"one.bin"});
}

void TestDownloadManager::aBodyTheDiskDidNotKeepReplacesNothing_data()
{
    QTest::addColumn<bool>("previous"); // a file to replace
    QTest::addColumn<bool>("named");

    QTest::newRow("over a file") << true << false;
    QTest::newRow("a new file") << false << false;
    QTest::newRow("over a file, named temporary files") << true << true;
}

// A body that fsync() does not confirm on disk is a failed download: it never replaces the
// previous file, appears under no name, and is retried.
void TestDownloadManager::aBodyTheDiskDidNotKeepReplacesNothing()
{
    QFETCH(bool, previous);
    QFETCH(bool, named);
    LimitedDownloadManager manager(DownloadManagerPrivate::Limits(), named);
    manager.setOutputDir(m_out);
    const QString file = m_out + "/one.bin";
    if (previous)
        writeFile(file, "previous");
    Signals spies(&manager);

    s_fsyncFails = true;
    const auto restore = qScopeGuard([] { s_fsyncFails = false; });
    manager.append(m_server.url("/files/one.bin"));
    QVERIFY(spies.finished.wait(20000));
    s_fsyncFails = false;

    QCOMPARE(spies.countList(), repeated(5, 0, 1) << qMakePair(0, 1));
    const QStringList errors = s_log.filter(QStringLiteral("Download error:"));
    QCOMPARE(errors.size(), 5);
    QCOMPARE(errors.first(), QStringLiteral("Download error:") + qt_error_string(EIO));
    QCOMPARE(readFile(file), previous ? QByteArray("previous") : QByteArray("<missing>"));
    QCOMPARE(entries(m_out), previous ? QStringList {"one.bin"} : QStringList());
}

void TestDownloadManager::folderReplacedDuringTheDownload_data()
{
    QTest::addColumn<bool>("byLink"); // by a link to a folder outside; by a new folder
    QTest::addColumn<bool>("named");

    QTest::newRow("by a link") << true << false;
    QTest::newRow("by a link, named temporary files") << true << true;
    QTest::newRow("by another folder") << false << false;
    QTest::newRow("by another folder, named temporary files") << false << true;
}

// The file goes to the folder opened when its download began, whatever takes that folder's
// place meanwhile: a link to a folder outside gets nothing.
void TestDownloadManager::folderReplacedDuringTheDownload()
{
    QFETCH(bool, byLink);
    QFETCH(bool, named);
    HttpResponse slow = HttpResponse::ok(m_data);
    slow.pieces = HttpResponse::evenPieces(m_data.size(), 1000);
    slow.pieceDelayMs = 300;
    m_server.route("/files/slow.bin", slow);

    LimitedDownloadManager manager(DownloadManagerPrivate::Limits(), named);
    manager.setOutputDir(m_out);
    writeFile(m_out + "/slow.bin", "previous");
    Signals spies(&manager);
    manager.append(m_server.url("/files/slow.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(!spies.progress.isEmpty(), 20000);

    const QString moved = m_dir->filePath(QStringLiteral("moved"));
    const QString elsewhere = byLink ? m_dir->filePath(QStringLiteral("elsewhere")) : m_out;
    QVERIFY(QDir().rename(m_out, moved));
    QVERIFY(QDir().mkpath(elsewhere));
    if (byLink) {
        QCOMPARE(
            symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(m_out).constData()),
            0);
    }
    QVERIFY(spies.finished.wait(30000));

    QCOMPARE(s_log.filter(QStringLiteral("Download error:")), QStringList());
    QCOMPARE(readFile(moved + "/slow.bin"), m_data);
    QCOMPARE(entries(moved), QStringList {"slow.bin"});
    QCOMPARE(entries(elsewhere), QStringList());
}

void TestDownloadManager::replacedFileKeepsItsPermissions_data()
{
    QTest::addColumn<int>("mode"); // of the previous file; -1: none
    QTest::addColumn<bool>("named");

    QTest::newRow("0600") << 0600 << false;
    QTest::newRow("0755") << 0755 << false;
    QTest::newRow("0640, named temporary files") << 0640 << true;
    QTest::newRow("a new file") << -1 << false;
    QTest::newRow("a new file, named temporary files") << -1 << true;
}

// A file that replaces another keeps its permissions; a new one has those of any new file.
void TestDownloadManager::replacedFileKeepsItsPermissions()
{
    QFETCH(int, mode);
    QFETCH(bool, named);
    const mode_t mask = umask(0);
    umask(mask);

    LimitedDownloadManager manager(DownloadManagerPrivate::Limits(), named);
    manager.setOutputDir(m_out);
    const QString file = m_out + "/one.bin";
    if (mode >= 0) {
        writeFile(file, "previous");
        QCOMPARE(chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    }
    Signals spies(&manager);
    manager.append(m_server.url("/files/one.bin"));
    QVERIFY(spies.finished.wait(20000));

    QCOMPARE(readFile(file), m_data.left(1000));
    struct stat saved;
    QCOMPARE(stat(QFile::encodeName(file).constData(), &saved), 0);
    QCOMPARE(QString::number(saved.st_mode & 07777, 8),
        QString::number(mode >= 0 ? mode : int(0666 & ~mask), 8));
}

// A server that goes away mid-body and comes back on its port: the retry fetches the file.
void TestDownloadManager::serverRestartedMidDownload()
{
    auto server = std::make_unique<LocalHttpServer>();
    QVERIFY(server->listen());
    const quint16 port = server->port();
    HttpResponse slow = HttpResponse::ok(m_data);
    slow.pieces = HttpResponse::evenPieces(m_data.size(), 1000);
    slow.pieceDelayMs = 1000;
    server->route("/files/restart.bin", slow);

    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    QSignalSpy requested(server.get(), &LocalHttpServer::requestReceived);
    manager.append(server->url("/files/restart.bin"));
    QVERIFY(requested.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!spies.progress.isEmpty(), 10000);

    server.reset();
    server = std::make_unique<LocalHttpServer>();
    QVERIFY(server->listen(port));
    server->route("/files/restart.bin", HttpResponse::ok(m_data));
    QVERIFY(spies.finished.wait(20000));

    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 1}, {0, 1}, {1, 1}}));
    QCOMPARE(readFile(m_out + "/restart.bin"), m_data);
    QCOMPARE(entries(m_out), QStringList {"restart.bin"});
}

void TestDownloadManager::stopInTheMiddle()
{
    DownloadManager manager;
    manager.setOutputDir(m_out);
    const QString file = manager.saveFileName(m_server.url("/files/stalled.bin"));
    writeFile(file, "previous");
    Signals spies(&manager);
    QSignalSpy requested(&m_server, &LocalHttpServer::requestReceived);

    manager.append(m_server.url("/files/stalled.bin"));
    manager.append(m_server.url("/files/one.bin"));
    QVERIFY(requested.wait(10000));
    QTest::qWait(200);
    QCOMPARE(spies.finished.size(), 0);

    manager.stop();
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 2}, {0, 2}}));
    QCOMPARE(spies.finished.size(), 1);
    QVERIFY(s_log.last().startsWith("Download error:Operation canceled"));

    QTest::qWait(200);
    QCOMPARE(spies.finished.size(), 1);
    QCOMPARE(m_server.requestCount("/files/one.bin"), 0);
    QCOMPARE(readFile(file), QByteArray("previous"));
    QCOMPARE(entries(m_out), QStringList {"stalled.bin"});
}

void TestDownloadManager::stopOnceTheListedLengthIsIn_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("length");

    QTest::newRow("a listed length") << randomText(200000) << QByteArray("200000, 200000");
    QTest::newRow("a listed length of nothing") << QByteArray() << QByteArray("0, 0");
}

// A stop that comes once the whole listed length is in, before the download has ended as
// whole, cancels it like any other: the file is neither saved nor counted.
void TestDownloadManager::stopOnceTheListedLengthIsIn()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, length);
    HttpResponse response = HttpResponse::ok(body).setHeader("Content-Length", length);
    response.keepAlive = true;
    // The answer waits for the test to watch the reply, so that the stop comes with the last
    // byte.
    const auto gate = std::make_shared<QSemaphore>();
    m_server.setHandler([gate, response](const HttpRequest &) {
        gate->tryAcquire(1, 60000);
        return response;
    });
    const auto restore = qScopeGuard([this, gate] {
        gate->release();
        m_server.setHandler(nullptr);
    });

    LimitedDownloadManager manager(DownloadManagerPrivate::Limits {});
    manager.setOutputDir(m_out);
    writeFile(m_out + "/listed.bin", "previous");
    Signals spies(&manager);
    manager.append(m_server.url("/files/listed.bin"));
    manager.append(m_server.url("/files/two.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(manager.reply(), 10000);
    bool stopped = false;
    const QObject context;
    const auto stopOnceIn = [&manager, &stopped, size = body.size()] {
        if (!stopped && manager.written() == size) {
            stopped = true;
            manager.stop();
        }
    };
    connect(manager.reply(), &QNetworkReply::metaDataChanged, &context, stopOnceIn);
    connect(manager.reply(), &QNetworkReply::readyRead, &context, stopOnceIn);
    gate->release();
    QVERIFY(spies.finished.wait(20000));
    QVERIFY(stopped);
    // Whatever end was on its way finds the download gone.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 2}, {0, 2}}));
    QCOMPARE(spies.finished.size(), 1);
    QVERIFY2(
        s_log.last().startsWith("Download error:Operation canceled"), qPrintable(s_log.last()));
    QCOMPARE(readFile(m_out + "/listed.bin"), QByteArray("previous"));
    QCOMPARE(entries(m_out), QStringList {"listed.bin"});
    QCOMPARE(m_server.requestCount("/files/two.txt"), 0);
}

void TestDownloadManager::stopWhileIdle()
{
    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    manager.stop();
    QTest::qWait(50);
    QVERIFY(spies.counts.isEmpty());
    QVERIFY(spies.finished.isEmpty());

    // Stopped before the queue started: the start finds it empty.
    manager.append(m_server.url("/files/one.bin"));
    manager.stop();
    QVERIFY(spies.finished.wait(10000));
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 1}}));
    QCOMPARE(m_server.requests().size(), 0);
}

// Nothing of an unfinished download stays behind, and the previous file is left as it was.
void TestDownloadManager::destroyedMidDownload()
{
    auto manager = std::make_unique<DownloadManager>();
    manager->setOutputDir(m_out);
    const QString file = manager->saveFileName(m_server.url("/files/stalled.bin"));
    writeFile(file, "previous");
    QSignalSpy requested(&m_server, &LocalHttpServer::requestReceived);
    manager->append(m_server.url("/files/stalled.bin"));
    QVERIFY(requested.wait(10000));
    QTest::qWait(200);

    manager.reset();
    QTest::qWait(50);
    QCOMPARE(readFile(file), QByteArray("previous"));
    QCOMPARE(entries(m_out), QStringList {"stalled.bin"});
}

void TestDownloadManager::progress_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<QList<int>>("allowed"); // empty: no progress at all

    QTest::newRow("length given") << int(HttpResponse::Framing::ContentLength)
                                  << QList<int> {0, 10, 25, 50, 99, 100};
    QTest::newRow("no length, close-delimited")
        << int(HttpResponse::Framing::CloseDelimited) << QList<int>();
    QTest::newRow("no length, chunked") << int(HttpResponse::Framing::Chunked) << QList<int>();
}

// Progress goes up in whole percent, never past 100, and ends at 100 when the length is known.
void TestDownloadManager::progress()
{
    QFETCH(int, framing);
    QFETCH(QList<int>, allowed);

    const QByteArray content = m_data.left(1000);
    HttpResponse paced = HttpResponse::ok(content);
    paced.framing = HttpResponse::Framing(framing);
    paced.pieces = {100, 150, 250, 499, 1}; // 999 bytes are 99 percent
    paced.pieceDelayMs = 150;
    m_server.route("/files/paced.bin", paced);

    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);
    manager.append(m_server.url("/files/paced.bin"));
    QVERIFY(spies.finished.wait(20000));
    QCOMPARE(readFile(m_out + "/paced.bin"), content);

    QList<int> percents;
    for (const auto &arguments : spies.progress) {
        QCOMPARE(arguments.at(0).toString(), m_out + "/paced.bin");
        percents.append(arguments.at(1).toInt());
    }
    if (allowed.isEmpty()) {
        QCOMPARE(percents, QList<int>());
        return;
    }
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 100);
    for (int i = 0; i < percents.size(); ++i) {
        QVERIFY2(percents.at(i) >= 0 && percents.at(i) <= 100,
            qPrintable(QString::number(percents.at(i))));
        QVERIFY2(allowed.contains(percents.at(i)), qPrintable(QString::number(percents.at(i))));
        if (i > 0)
            QVERIFY(percents.at(i) >= percents.at(i - 1));
    }
}

// Appending while a download runs only queues; finished() comes once, after the last file.
void TestDownloadManager::appendWhileRunning()
{
    HttpResponse slow = HttpResponse::ok(m_data.left(1000));
    slow.pieces = HttpResponse::evenPieces(1000, 250);
    slow.pieceDelayMs = 100;
    m_server.route("/files/slow.bin", slow);

    DownloadManager manager;
    manager.setOutputDir(m_out);
    manager.setUrl(m_server.url("/files/").toString());
    Signals spies(&manager);
    QSignalSpy requested(&m_server, &LocalHttpServer::requestReceived);

    manager.append(m_server.url("/files/slow.bin"));
    QVERIFY(requested.wait(10000));
    manager.append(QStringList());
    QCOMPARE(spies.finished.size(), 0);
    manager.append(m_server.url("/files/two.txt"));
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount("/files/two.txt"), 0);

    QVERIFY(spies.finished.wait(10000));
    QCOMPARE(spies.countList(), (QList<QPair<int, int>> {{0, 1}, {1, 2}, {2, 2}}));
    QTest::qWait(50);
    QCOMPARE(spies.finished.size(), 1);
    QCOMPARE(m_server.requests().size(), 2);
    QCOMPARE(m_server.requests().at(1).path(), QStringLiteral("/files/two.txt"));
}

void TestDownloadManager::finishedAtOnceWhenNothingIsQueued()
{
    DownloadManager manager;
    manager.setOutputDir(m_out);
    Signals spies(&manager);

    manager.append(QStringList {"one.bin"}); // no base URL
    QCOMPARE(spies.finished.size(), 1);
    manager.setUrl(m_server.url("/files/").toString());
    manager.append(QStringList());
    QCOMPARE(spies.finished.size(), 2);
    QTest::qWait(50);
    QVERIFY(spies.counts.isEmpty());
    QCOMPARE(m_server.requests().size(), 0);
}

VELKARON_TEST_MAIN(TestDownloadManager)
#include "tst_downloadmanager.moc"
