/*
 * Drives the frame writer program through shared-memory areas and checks what it leaves in them:
 * the area's presence and size under /dev/shm, and a 16-byte header (8-byte frame stamp, 4-byte
 * width, 4-byte height) followed by 3-byte RGB pixels. Each test takes a fresh area name and holds
 * it in an AreaGuard for its run. Writers are started with arguments(), which sets every frame to
 * 64x48. Tests poll the header with QTRY_VERIFY, so the stamp is the clock they wait on.
 * writerThenKilled runs in a child process so that a writer can outlive the process that started
 * it.
 */
#include "areaholders.h"
#include "childprocess.h"
#include "mediafiles.h"
#include "writerprocess.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

using velkaron::test::AreaGuard;
using velkaron::test::foreignAreaHolders;
using velkaron::test::uniqueAreaName;
using velkaron::test::WriterProcess;

namespace {

namespace ipc = boost::interprocess;

// POSIX shared memory objects show up as files under /dev/shm on Linux. The name is appended
// unchanged, so it must begin with a slash.
bool areaExists(const QString &name)
{
    return QFileInfo::exists(QStringLiteral("/dev/shm") + name);
}

qint64 areaSize(const QString &name)
{
    return QFileInfo(QStringLiteral("/dev/shm") + name).size();
}

// The header of the area: stamp, width, height.
struct Header
{
    quint64 stamp = 0;
    qint32 width = 0;
    qint32 height = 0;
};

// Copies the three fields out of the first 16 bytes of a read-only mapping. Any interprocess
// error, such as an area not created yet, is swallowed and gives an all-zero header. A polled
// "stamp >= n" therefore just keeps failing until the writer has made the area and written n
// frames.
Header readHeader(const QString &name)
{
    Header header;
    try {
        ipc::shared_memory_object area(ipc::open_only, name.toUtf8().constData(), ipc::read_only);
        ipc::mapped_region region(area, ipc::read_only, 0, 16);
        const char *bytes = static_cast<const char *>(region.get_address());
        std::memcpy(&header.stamp, bytes, 8);
        std::memcpy(&header.width, bytes + 8, 4);
        std::memcpy(&header.height, bytes + 12, 4);
    } catch (const ipc::interprocess_exception &) { }
    return header;
}

// The first pixel of the area's picture.
QColor firstPixel(const QString &name)
{
    ipc::shared_memory_object area(ipc::open_only, name.toUtf8().constData(), ipc::read_only);
    // Maps 19 bytes, the 16-byte header plus the three colour bytes of pixel (0, 0), which are
    // read in red, green, blue order.
    ipc::mapped_region region(area, ipc::read_only, 0, 19);
    const uchar *pixel = static_cast<const uchar *>(region.get_address()) + 16;
    return QColor(pixel[0], pixel[1], pixel[2]);
}

// Every writer here gets --name and a 64x48 frame, with the caller's options after them. For
// example, arguments("/a", {"--rate", "50"}) gives --name /a --size 64x48 --rate 50.
QStringList arguments(const QString &name, const QStringList &more = {})
{
    return QStringList {
               QStringLiteral("--name"), name, QStringLiteral("--size"), QStringLiteral("64x48")}
    + more;
}

// Starts a writer on the area named first, prints its process id and dies as a test killed by
// the test runner's timeout does: nothing of it is cleaned up.
VELKARON_TEST_CHILD(writerThenKilled)
{
    // argv[1] is the area name given to runChild. Exit code 3 tells the parent that the writer did
    // not start, and the writer's output goes to stderr.
    QCoreApplication application(argc, argv);
    WriterProcess writer;
    if (argc < 2 || !writer.start(arguments(QString::fromLocal8Bit(argv[1])))) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.output()));
        return 3;
    }
    // The parent reads this process id from standard output so it can watch the orphaned writer
    // and, if need be, kill it. The flush matters because the SIGKILL that follows would drop
    // buffered output.
    std::printf("%lld\n", writer.process().processId());
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
    return 0;
}

} // namespace

/*
 * The stand-in camera process: how it ends (the area goes, except when it is killed; with the
 * test that started it), its rate, that it never shrinks an area, frames from a video, and its
 * refusals; a test's writer never touches an area another process holds.
 */
class TestCameraWriter : public QObject
{
    Q_OBJECT

private slots:
    void endRemovesTheArea_data();
    void endRemovesTheArea();
    void killedLeavesTheAreaAndARestartGoesOn();
    void endsWithTheTestThatStartedIt();
    void anAreaHeldElsewhereIsLeftAlone();
    void keepsItsRate();
    void neverShrinksAnArea();
    void framesFromAVideo();
    void refusals_data();
    void refusals();
};

// The row with signal 0 sends nothing. At 100 frames a second the writer stops by itself after 20
// frames, about 0.2 s later.
void TestCameraWriter::endRemovesTheArea_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("more");

    QTest::newRow("SIGTERM") << int(SIGTERM) << QStringList();
    QTest::newRow("SIGINT") << int(SIGINT) << QStringList();
    QTest::newRow("frame count reached")
        << 0
        << QStringList {QStringLiteral("--rate"), QStringLiteral("100"), QStringLiteral("--frames"),
               QStringLiteral("20")};
}

void TestCameraWriter::endRemovesTheArea()
{
    QFETCH(int, signal);
    QFETCH(QStringList, more);

    const QString name = uniqueAreaName(QStringLiteral("end"));
    AreaGuard guard {name};
    WriterProcess writer;
    QVERIFY2(writer.start(arguments(name, more)), qPrintable(writer.output()));
    QVERIFY(areaExists(name));
    // 16 header bytes plus 64 × 48 pixels of 3 bytes each: 16 + 9216 = 9232.
    QCOMPARE(areaSize(name), qint64(16 + 64 * 48 * 3));
    if (signal != 0) {
        // Waiting for two frames makes the signal arrive while the writer is already writing
        // frames, not during its start-up.
        QTRY_VERIFY(readHeader(name).stamp >= 2);
        ::kill(pid_t(writer.process().processId()), signal);
    }
    // A normal exit with code 0 after SIGTERM or SIGINT shows the signal is handled. The area must
    // be gone on that path just as after the frame count.
    QVERIFY(writer.waitForExit());
    QCOMPARE(writer.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.process().exitCode(), 0);
    QVERIFY(!areaExists(name));
    if (signal == 0)
        QVERIFY2(writer.output().contains(QLatin1String("wrote 20 frames")),
            qPrintable(writer.output()));
}

void TestCameraWriter::killedLeavesTheAreaAndARestartGoesOn()
{
    const QString name = uniqueAreaName(QStringLiteral("killed"));
    AreaGuard guard {name};
    WriterProcess writer;
    QVERIFY2(writer.start(arguments(name)), qPrintable(writer.output()));
    // Three frames first, so the killed writer leaves an area whose stamp is above zero for the
    // restart to count on from.
    QTRY_VERIFY(readHeader(name).stamp >= 3);
    // A kill gives the writer no chance to clean up, so its area must still exist afterwards.
    QVERIFY(writer.kill());
    QVERIFY(areaExists(name));
    const quint64 stamp = readHeader(name).stamp;

    // The stamp counts on: a reader of the old stamp sees new frames.
    QVERIFY2(writer.start(arguments(name)), qPrintable(writer.output()));
    QTRY_VERIFY(readHeader(name).stamp > stamp);
    // The restarted writer did not create the area, yet it still removes it on terminate.
    QVERIFY(writer.terminate());
    QVERIFY(!areaExists(name));
}

void TestCameraWriter::endsWithTheTestThatStartedIt()
{
    const QString name = uniqueAreaName(QStringLiteral("orphan"));
    AreaGuard guard {name};
    // The child starts a writer and then SIGKILLs itself, so the writer loses the process that
    // started it without being told.
    const velkaron::test::ChildResult child
        = velkaron::test::runChild(QStringLiteral("writerThenKilled"), {name});
    QVERIFY(child.finished);
    const qint64 writer = child.standardOutput.trimmed().toLongLong();
    QVERIFY2(writer > 0, child.standardError.constData());
    // Ended as on SIGTERM: its area is removed.
    const bool ended = QTest::qWaitFor([&] { return !areaExists(name); }, 10000);
    // If the area outlasts the 10 s wait, the writer is killed here so it does not keep running
    // after the test has failed.
    if (!ended)
        ::kill(pid_t(writer), SIGKILL);
    QVERIFY(ended);
}

// A writer this test did not start (a shell's, the shell gone) holds the area: it is named in
// one line, a writer of the test does not start on it, and the area is not removed.
void TestCameraWriter::anAreaHeldElsewhereIsLeftAlone()
{
    const QString name = uniqueAreaName(QStringLiteral("elsewhere"));
    AreaGuard guard {name};
    // sh starts the writer in the background with its output discarded, echoes its process id and
    // exits. The writer's parent is then gone, and the test process was never its parent. In the
    // sh script "$0" is the writer program and "$@" its arguments.
    QProcess shell;
    shell.start(QStringLiteral("sh"),
        QStringList {QStringLiteral("-c"),
            QStringLiteral("\"$0\" \"$@\" >/dev/null 2>&1 & echo $!"), WriterProcess::program()}
            // Ten minutes, however slow the machine: it ends by itself should the test die
            // before it ends it, never while the test still looks at its area.
            + arguments(name,
                {QStringLiteral("--rate"), QStringLiteral("10"), QStringLiteral("--frames"),
                    QStringLiteral("6000")}));
    // The shell ends right after its echo, so 10 s only bounds its start. The writer itself runs
    // at 10 frames a second for 6000 frames, which is the ten minutes named above.
    QVERIFY(shell.waitForFinished(10000));
    const qint64 other = shell.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY(other > 0);
    // If a check below fails and returns early, the guard still sends SIGTERM to the outside
    // writer.
    auto stopOther = qScopeGuard([other] { ::kill(pid_t(other), SIGTERM); });
    QTRY_VERIFY(readHeader(name).stamp >= 1);

    // holders must be a single line naming the outside process by id and by program name.
    // claimArea and the refused writer start must both report that same text.
    const QString holders = foreignAreaHolders(name);
    QVERIFY2(holders.contains(QStringLiteral("process %1 (").arg(other))
            && holders.contains(QLatin1String("velkaron-camera-writer")) && !holders.contains('\n'),
        qPrintable(holders));
    QCOMPARE(velkaron::test::claimArea(name), holders);
    WriterProcess writer;
    QVERIFY(!writer.start(arguments(name)));
    QCOMPARE(writer.output(), holders);
    // A refused writer must not be left running.
    QCOMPARE(writer.process().state(), QProcess::NotRunning);
    velkaron::test::removeArea(name);
    // removeArea must leave alone an area another process holds.
    QVERIFY(areaExists(name));

    // Its own end removes it; then the area is free for the test.
    stopOther.dismiss();
    ::kill(pid_t(other), SIGTERM);
    // The outside writer's own SIGTERM handling removes the area. After that no holder is reported
    // and a writer of the test can start on it.
    QTRY_VERIFY(!areaExists(name));
    QCOMPARE(foreignAreaHolders(name), QString());
    QVERIFY2(writer.start(arguments(name)), qPrintable(writer.output()));
}

void TestCameraWriter::keepsItsRate()
{
    const QString name = uniqueAreaName(QStringLiteral("rate"));
    AreaGuard guard {name};
    WriterProcess writer;
    QVERIFY2(writer.start(arguments(name, {QStringLiteral("--rate"), QStringLiteral("50")})),
        qPrintable(writer.output()));
    // The first stamp is read only after at least one frame, so the writer's start-up time does
    // not count against its rate.
    QTRY_VERIFY(readHeader(name).stamp >= 1);
    const quint64 first = readHeader(name).stamp;
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    // Frames over elapsed milliseconds, scaled to a second: 50 frames in 1000 ms gives 50.0. The
    // bounds of 40 and 55 leave room for a busy machine.
    const double rate = double(readHeader(name).stamp - first) * 1000.0 / double(clock.elapsed());
    QVERIFY2(rate > 40 && rate < 55, qPrintable(QString::number(rate)));
    const Header header = readHeader(name);
    QCOMPARE(header.width, 64);
    QCOMPARE(header.height, 48);
}

void TestCameraWriter::neverShrinksAnArea()
{
    const QString name = uniqueAreaName(QStringLiteral("large"));
    AreaGuard guard {name};
    {
        // Creates a 100000-byte area, far above the 9232 bytes a 64x48 frame needs. The handle
        // closes at the end of the block, but the object stays until it is removed.
        ipc::shared_memory_object area(
            ipc::create_only, name.toUtf8().constData(), ipc::read_write);
        area.truncate(100000);
    }
    WriterProcess writer;
    QVERIFY2(writer.start(arguments(name)), qPrintable(writer.output()));
    QTRY_VERIFY(readHeader(name).stamp >= 1);
    // The writer must use the larger area as it is instead of truncating it to its own size.
    QCOMPARE(areaSize(name), qint64(100000));
}

void TestCameraWriter::framesFromAVideo()
{
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip.ogv"));
    // Half a second of plain orange, looped.
    QVERIFY(velkaron::test::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=orange:size=32x24:rate=10:d=0.5"), QStringLiteral("-c:v"),
            QStringLiteral("libtheora")},
        clip));
    const QString name = uniqueAreaName(QStringLiteral("video"));
    AreaGuard guard {name};
    WriterProcess writer;
    // The clip is 32x24, but the writer is told 64x48, which the header check below confirms. At
    // 10 frames a second for 0.5 s the clip has 5 frames, so a stamp of 12 means it was played
    // through more than twice.
    QVERIFY2(
        writer.start(arguments(name,
            {QStringLiteral("--video"), clip, QStringLiteral("--rate"), QStringLiteral("50")})),
        qPrintable(writer.output()));
    // More frames than the clip has: it loops.
    QTRY_VERIFY(readHeader(name).stamp >= 12);
    const Header header = readHeader(name);
    QCOMPARE(header.width, 64);
    QCOMPARE(header.height, 48);
    const QColor pixel = firstPixel(name);
    // Orange is 255, 165, 0. The tolerance of 24 per channel allows for the lossy codec and the
    // scaling.
    QVERIFY2(qAbs(pixel.red() - 255) < 24 && qAbs(pixel.green() - 165) < 24 && pixel.blue() < 24,
        qPrintable(pixel.name()));
}

void TestCameraWriter::refusals_data()
{
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    // Rows with exit code 2 are option errors whose message names the option. The resize row gives
    // --resize-at alone and expects the missing --resize-to to be named. Rows with exit code 1
    // pass parsing and are refused at run time.
    QTest::newRow("empty size") << QStringList {QStringLiteral("--size"), QStringLiteral("0x48")}
                                << 2 << QStringLiteral("--size");
    QTest::newRow("no rate") << QStringList {QStringLiteral("--rate"), QStringLiteral("0")} << 2
                             << QStringLiteral("--rate");
    QTest::newRow("unknown bad header") << QStringList {QStringLiteral("--bad-header"),
        QStringLiteral("odd")} << 2 << QStringLiteral("--bad-header");
    QTest::newRow("resize without a size") << QStringList {QStringLiteral("--resize-at"),
        QStringLiteral("3")} << 2 << QStringLiteral("--resize-to");
    // 100 bytes cannot hold the 16-byte header plus 9216 pixel bytes.
    QTest::newRow("area too small for a frame") << QStringList {QStringLiteral("--area-size"),
        QStringLiteral("100")} << 1 << QStringLiteral("does not fit");
    // Process 1 is passed as the parent to end with, and it is not this writer's parent.
    QTest::newRow("a parent that is not its own")
        << QStringList {QStringLiteral("--end-with-parent"), QStringLiteral("1")} << 1
        << QStringLiteral("is not its parent");
    QTest::newRow("video that does not decode")
        << QStringList {QStringLiteral("--video"), QStringLiteral("/nonexistent/clip.ogv")} << 1
        << QStringLiteral("clip.ogv");
}

void TestCameraWriter::refusals()
{
    QFETCH(QStringList, more);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    const QString name = uniqueAreaName(QStringLiteral("refused"));
    AreaGuard guard {name};
    // Uses a plain QProcess with merged channels, so the expected text counts whether it was
    // written to stdout or stderr.
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(WriterProcess::program(), arguments(name, more));
    QVERIFY(writer.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(writer.readAll());
    QCOMPARE(writer.exitCode(), exitCode);
    QVERIFY2(output.contains(says), qPrintable(output));
    // No refusal may leave an area behind, the run-time refusals included.
    QVERIFY(!areaExists(name));
}

VELKARON_TEST_MAIN(TestCameraWriter)

#include "tst_camerawriter.moc"
