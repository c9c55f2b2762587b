#include "childprocess.h"
#include "framearea.h"
#include "localarea.h"
#include "mappedreadguard.h"

#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using velkaron::test::LocalArea;

namespace {

const QSize frameSize(64, 48);
const std::size_t pageSize = std::size_t(sysconf(_SC_PAGESIZE));

// A frame area on an area of the test's own, written once and mapped.
struct MappedArea
{
    explicit MappedArea(const QString &tag)
        : area(tag, frameSize)
    { }
    bool open()
    {
        QString error;
        if (!area.created)
            return false;
        area.writeFrame();
        return frames.open(area.name(), &error) && frames.refresh();
    }

    LocalArea area;
    FrameArea frames;
};

// Two pages of an object that is then truncated to nothing: reading them faults.
const char *vanishedMapping()
{
    const int object = memfd_create("vk-vanished", 0);
    if (object < 0 || ftruncate(object, off_t(2 * pageSize)) != 0)
        return nullptr;
    void *mapping = mmap(nullptr, 2 * pageSize, PROT_READ, MAP_SHARED, object, 0);
    if (mapping == MAP_FAILED || ftruncate(object, 0) != 0)
        return nullptr;
    return static_cast<const char *>(mapping);
}

void ownHandler(int)
{
    static const char said[] = "own handler\n";
    (void)!write(STDERR_FILENO, said, sizeof said - 1);
    _exit(42);
}

// Reads the vanished mapping while a guard watches another range (or, with the argument
// "unguarded", after a guard has come and gone); prints "survived" if the read returns.
VELKARON_TEST_CHILD(faultOutsideTheGuards)
{
    const bool guarded = argc < 2 || std::strcmp(argv[1], "unguarded") != 0;
    if (argc >= 2 && std::strcmp(argv[1], "ownhandler") == 0)
        std::signal(SIGBUS, ownHandler);
    const char *vanished = vanishedMapping();
    if (!vanished)
        return 3;
    std::vector<char> other(pageSize);
    std::unique_ptr<MappedReadGuard> guard
        = std::make_unique<MappedReadGuard>(other.data(), other.size());
    if (!guarded)
        guard.reset();
    const volatile char first = vanished[0];
    std::printf("survived %d\n", int(first));
    return 0;
}

} // namespace

/*
 * The camera's mapping of its frame area when the writer changes the area's size: between
 * two looks, and in the middle of a read, where only the guard's SIGBUS handler keeps the
 * process alive; faults of anything else end the process as they would without the guard.
 */
class TestCameraFrameArea : public QObject
{
    Q_OBJECT

private slots:
    void followsTheAreasSize();
    void shrinkDuringARead_data();
    void shrinkDuringARead();
    void nestedGuards();
    void faultsOutsideTheGuards_data();
    void faultsOutsideTheGuards();
};

void TestCameraFrameArea::followsTheAreasSize()
{
    MappedArea mapped(QStringLiteral("follows"));
    QVERIFY(mapped.open());
    LocalArea &area = mapped.area;
    FrameArea &frames = mapped.frames;
    QVERIFY(frames.isOpen());
    QCOMPARE(frames.length(), CameraWriter::areaSizeFor(frameSize));

    QVERIFY(area.writer.resize(100));
    QVERIFY(frames.refresh());
    QCOMPARE(frames.length(), quint64(100));
    // Too small for a header: nothing mapped, and the object still held.
    QVERIFY(area.writer.resize(FrameArea::headerSize - 1));
    QVERIFY(!frames.refresh());
    QCOMPARE(frames.length(), quint64(0));
    QVERIFY(frames.isOpen());
    QVERIFY(area.writer.resize(200000));
    QVERIFY(frames.refresh());
    QCOMPARE(frames.length(), quint64(200000));
}

void TestCameraFrameArea::shrinkDuringARead_data()
{
    QTest::addColumn<qint64>("shrunk");
    QTest::newRow("to one page") << qint64(pageSize);
    QTest::newRow("to nothing") << qint64(0);
}

// The writer shrinks the area after the size was looked at, while the pixels are read: the
// read ends in zeros and says so, and the next look maps what is left.
void TestCameraFrameArea::shrinkDuringARead()
{
    QFETCH(qint64, shrunk);

    MappedArea mapped(QStringLiteral("race"));
    QVERIFY(mapped.open());
    LocalArea &area = mapped.area;
    FrameArea &frames = mapped.frames;

    quint64 stamp = 0;
    quint64 tail = 0;
    const bool whole = frames.read([&](const uchar *base, quint64 length) {
        std::memcpy(&stamp, base, sizeof stamp);
        QVERIFY(area.writer.resize(quint64(shrunk)));
        for (quint64 i = pageSize; i < length; ++i)
            tail += base[i];
    });
    QVERIFY(!whole);
    QCOMPARE(stamp, area.writer.stamp());
    QCOMPARE(tail, quint64(0));

    QCOMPARE(frames.refresh(), shrunk > 0);
    QCOMPARE(frames.length(), quint64(shrunk));
    QVERIFY(area.writer.resize(CameraWriter::areaSizeFor(frameSize)));
    area.writeFrame();
    QVERIFY(frames.refresh());
    QVERIFY(frames.read([&](const uchar *base, quint64) { std::memcpy(&stamp, base, 8); }));
    QCOMPARE(stamp, area.writer.stamp());
}

// A fault in the outer guard's range while an inner guard watches another one.
void TestCameraFrameArea::nestedGuards()
{
    MappedArea mapped(QStringLiteral("nested"));
    QVERIFY(mapped.open());
    std::vector<char> other(pageSize);
    bool innerSpoiled = true;
    const bool whole = mapped.frames.read([&](const uchar *base, quint64 length) {
        const MappedReadGuard inner(other.data(), other.size());
        QVERIFY(mapped.area.writer.resize(0));
        volatile uchar last = base[length - 1];
        Q_UNUSED(last)
        innerSpoiled = inner.spoiled();
    });
    QVERIFY(!whole);
    QVERIFY(!innerSpoiled);
}

void TestCameraFrameArea::faultsOutsideTheGuards_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the handler installed before gets it") << QStringLiteral("ownhandler");
    QTest::newRow("another range guarded") << QStringLiteral("guarded");
    QTest::newRow("no guard left") << QStringLiteral("unguarded");
}

void TestCameraFrameArea::faultsOutsideTheGuards()
{
    QFETCH(QString, how);

    const velkaron::test::ChildResult child
        = velkaron::test::runChild(QStringLiteral("faultOutsideTheGuards"), {how});
    QVERIFY(child.finished);
    QVERIFY2(!child.standardOutput.contains("survived"), child.standardOutput.constData());
    if (how == QLatin1String("ownhandler")) {
        QCOMPARE(child.exitCode, 42);
        QVERIFY(child.standardError.contains("own handler"));
    } else {
        // Killed by the signal, or ended by the sanitizer's report of it.
        QVERIFY2(child.exitStatus == QProcess::CrashExit || child.exitCode != 0,
            child.standardError.constData());
    }
}

VELKARON_TEST_MAIN(TestCameraFrameArea)

#include "tst_cameraframearea.moc"
