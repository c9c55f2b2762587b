#include "mediafiles.h"
#include "writerprocess.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <csignal>
#include <cstring>

using velkaron::test::AreaGuard;
using velkaron::test::uniqueAreaName;
using velkaron::test::WriterProcess;

namespace {

namespace ipc = boost::interprocess;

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
    ipc::mapped_region region(area, ipc::read_only, 0, 19);
    const uchar *pixel = static_cast<const uchar *>(region.get_address()) + 16;
    return QColor(pixel[0], pixel[1], pixel[2]);
}

QStringList arguments(const QString &name, const QStringList &more = {})
{
    return QStringList {
               QStringLiteral("--name"), name, QStringLiteral("--size"), QStringLiteral("64x48")}
    + more;
}

} // namespace

/*
 * The stand-in camera process: how it ends (the area goes, except when it is killed), its
 * rate, that it never shrinks an area, frames from a video, and its refusals.
 */
class TestCameraWriter : public QObject
{
    Q_OBJECT

private slots:
    void endRemovesTheArea_data();
    void endRemovesTheArea();
    void killedLeavesTheAreaAndARestartGoesOn();
    void keepsItsRate();
    void neverShrinksAnArea();
    void framesFromAVideo();
    void refusals_data();
    void refusals();
};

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
    QCOMPARE(areaSize(name), qint64(16 + 64 * 48 * 3));
    if (signal != 0) {
        QTRY_VERIFY(readHeader(name).stamp >= 2);
        ::kill(pid_t(writer.process().processId()), signal);
    }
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
    QTRY_VERIFY(readHeader(name).stamp >= 3);
    QVERIFY(writer.kill());
    QVERIFY(areaExists(name));
    const quint64 stamp = readHeader(name).stamp;

    // The stamp counts on: a reader of the old stamp sees new frames.
    QVERIFY2(writer.start(arguments(name)), qPrintable(writer.output()));
    QTRY_VERIFY(readHeader(name).stamp > stamp);
    QVERIFY(writer.terminate());
    QVERIFY(!areaExists(name));
}

void TestCameraWriter::keepsItsRate()
{
    const QString name = uniqueAreaName(QStringLiteral("rate"));
    AreaGuard guard {name};
    WriterProcess writer;
    QVERIFY2(writer.start(arguments(name, {QStringLiteral("--rate"), QStringLiteral("50")})),
        qPrintable(writer.output()));
    QTRY_VERIFY(readHeader(name).stamp >= 1);
    const quint64 first = readHeader(name).stamp;
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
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
        ipc::shared_memory_object area(
            ipc::create_only, name.toUtf8().constData(), ipc::read_write);
        area.truncate(100000);
    }
    WriterProcess writer;
    QVERIFY2(writer.start(arguments(name)), qPrintable(writer.output()));
    QTRY_VERIFY(readHeader(name).stamp >= 1);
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
    QVERIFY2(qAbs(pixel.red() - 255) < 24 && qAbs(pixel.green() - 165) < 24 && pixel.blue() < 24,
        qPrintable(pixel.name()));
}

void TestCameraWriter::refusals_data()
{
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::newRow("empty size") << QStringList {QStringLiteral("--size"), QStringLiteral("0x48")}
                                << 2 << QStringLiteral("--size");
    QTest::newRow("no rate") << QStringList {QStringLiteral("--rate"), QStringLiteral("0")} << 2
                             << QStringLiteral("--rate");
    QTest::newRow("unknown bad header") << QStringList {QStringLiteral("--bad-header"),
        QStringLiteral("odd")} << 2 << QStringLiteral("--bad-header");
    QTest::newRow("resize without a size") << QStringList {QStringLiteral("--resize-at"),
        QStringLiteral("3")} << 2 << QStringLiteral("--resize-to");
    QTest::newRow("area too small for a frame") << QStringList {QStringLiteral("--area-size"),
        QStringLiteral("100")} << 1 << QStringLiteral("does not fit");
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
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(WriterProcess::program(), arguments(name, more));
    QVERIFY(writer.waitForFinished(10000));
    const QString output = QString::fromLocal8Bit(writer.readAll());
    QCOMPARE(writer.exitCode(), exitCode);
    QVERIFY2(output.contains(says), qPrintable(output));
    QVERIFY(!areaExists(name));
}

QTEST_GUILESS_MAIN(TestCameraWriter)

#include "tst_camerawriter.moc"
