#include "cameraproducer.h"
#include "cameraproducer_p.h"
#include "camerawriter.h"
#include "localarea.h"
#include "recordingsurface.h"
#include "testpattern.h"
#include "warningfreetest.h"
#include "writerprocess.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <QtTest>

#include <boost/interprocess/shared_memory_object.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

using velkaron::test::AreaGuard;
using velkaron::test::LocalArea;
using velkaron::test::RecordingSurface;
using velkaron::test::uniqueAreaName;
using velkaron::test::WriterProcess;

namespace {

const QSize frameSize(64, 48);

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QStringList writerArguments(const QString &name, const QStringList &more = {})
{
    return QStringList {QStringLiteral("--name"), name, QStringLiteral("--size"),
               QStringLiteral("64x48"), QStringLiteral("--rate"), QStringLiteral("50")}
    + more;
}

// A producer and its surface on an area that the writer program writes.
struct WrittenArea
{
    explicit WrittenArea(const QString &tag)
        : name(uniqueAreaName(tag))
        , guard {name}
    {
        producer.setVideoSurface(&surface);
    }
    // Starts the writer with these arguments more, then the producer on its area.
    bool start(const QStringList &arguments = {})
    {
        if (!writer.start(writerArguments(name, arguments))) {
            qWarning().noquote() << writer.output();
            return false;
        }
        if (!producer.open(name))
            return false;
        producer.start();
        return true;
    }

    QString name;
    AreaGuard guard;
    WriterProcess writer;
    RecordingSurface surface;
    CameraProducer producer;
};

// A producer whose watchdog fires after 300 ms, for tests that wait for it often.
class QuickWatchdogProducer : public CameraProducer
{
public:
    QuickWatchdogProducer() { d_ptr->noFramesTimeout = quickTimeout; }

    static constexpr qint64 quickTimeout = 300;
};

// A producer whose polls the test runs, one at a time.
class SteppedProducer : public CameraProducer
{
public:
    void step() { d_ptr->poll(); }
    void setNoFramesTimeout(qint64 milliseconds) { d_ptr->noFramesTimeout = milliseconds; }
};

// A producer on an area written in this process, showing on a recording surface.
template<typename Producer> struct LocalProducer
{
    explicit LocalProducer(const QString &tag)
        : area(tag, frameSize)
    {
        producer.setVideoSurface(&surface);
    }
    // Opens the area and starts the poll.
    bool start()
    {
        if (!area.created || !producer.open(area.name()))
            return false;
        producer.start();
        return true;
    }

    LocalArea area;
    RecordingSurface surface;
    Producer producer;
};

} // namespace

/*
 * The shared-memory camera source against real areas: written by the writer program (run,
 * killed, ended, restarted) and, for exact steps, by the writer class in this process.
 */
class TestCameraProducer : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void openNames_data();
    void openNames();
    void writerPictureArrivesAsRgb32();
    void sizeChangeRestartsTheSurface();
    void badHeaders_data();
    void badHeaders();
    void badHeadersFromTheWriterProgram();
    void areaShrinksUnderTheMapping_data();
    void areaShrinksUnderTheMapping();
    void watchdog_data();
    void watchdog();
    void noSurfaceNoWatchdog();
    void lifecycle();
    void failedReopen_data();
    void failedReopen();
    void surfaceReplaced();
    void qmlTypeFeedsAVideoOutput();
};

void TestCameraProducer::openNames_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("error");

    const QString cam = uniqueAreaName(QStringLiteral("cam"));
    const qint64 bytes = qint64(CameraWriter::areaSizeFor(frameSize));
    QTest::newRow("name without a slash") << cam << bytes << cam.mid(1) << true << QString();
    QTest::newRow("name with a slash") << cam << bytes << cam << true << QString();
    QTest::newRow("missing area") << QString() << qint64(0)
                                  << uniqueAreaName(QStringLiteral("none")) << false
                                  << systemText(ENOENT);
    const QString empty = uniqueAreaName(QStringLiteral("empty"));
    QTest::newRow("empty area") << empty << qint64(0) << empty << false << systemText(EINVAL);
}

void TestCameraProducer::openNames()
{
    QFETCH(QString, created);
    QFETCH(qint64, bytes);
    QFETCH(QString, opened);
    QFETCH(bool, valid);
    QFETCH(QString, error);

    namespace ipc = boost::interprocess;
    AreaGuard guard {created};
    if (!created.isEmpty()) {
        ipc::shared_memory_object area(
            ipc::create_only, created.toUtf8().constData(), ipc::read_write);
        area.truncate(bytes);
    }

    CameraProducer producer;
    QCOMPARE(producer.open(opened), valid);
    QCOMPARE(producer.isValid(), valid);
    QCOMPARE(producer.errorText(), error);
    // Opening never touches the poll.
    QCOMPARE(producer.state(), int(CameraProducer::ProducerIdle));
}

void TestCameraProducer::writerPictureArrivesAsRgb32()
{
    WrittenArea area(QStringLiteral("colours"));
    QVERIFY(area.start());
    QCOMPARE(area.producer.state(), int(CameraProducer::ProducerRunning));
    QTRY_VERIFY(area.surface.frames.size() >= 3);

    QCOMPARE(area.surface.starts.size(), 1);
    QCOMPARE(area.surface.starts.first().frameSize(), frameSize);
    QCOMPARE(area.surface.starts.first().pixelFormat(), QVideoFrame::Format_RGB32);
    QCOMPARE(area.surface.stops, 0);
    const QImage image = area.surface.frames.last();
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.size(), frameSize);
    // Channel order survives the conversion.
    QCOMPARE(image.pixelColor(16, 12), camerawriter::topLeftColour);
    QCOMPARE(image.pixelColor(48, 12), camerawriter::topRightColour);
    QCOMPARE(image.pixelColor(16, 36), camerawriter::bottomLeftColour);
    QCOMPARE(image.pixelColor(48, 36), camerawriter::bottomRightColour);
}

void TestCameraProducer::sizeChangeRestartsTheSurface()
{
    // Written in this process, so that the producer has shown the first size before the
    // second comes, however late its poll runs on a busy machine.
    LocalProducer<CameraProducer> local(QStringLiteral("resize"));
    QVERIFY(local.start());
    auto &[area, surface, producer] = local;
    area.writeFrame();
    QTRY_COMPARE_WITH_TIMEOUT(surface.frames.size(), 1, 30000);
    const QSize smaller(32, 24);
    QVERIFY(area.writer.writeFrame(camerawriter::patternFrame(smaller, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(surface.frames.size(), 2, 30000);
    QVERIFY(area.writer.writeFrame(camerawriter::patternFrame(smaller, 3)));
    QTRY_COMPARE_WITH_TIMEOUT(surface.frames.size(), 3, 30000);
    QCOMPARE(surface.frames.at(1).size(), smaller);
    QCOMPARE(surface.frames.at(2).size(), smaller);

    QCOMPARE(surface.starts.size(), 2);
    QCOMPARE(surface.starts.at(0).frameSize(), frameSize);
    QCOMPARE(surface.starts.at(1).frameSize(), smaller);
    QCOMPARE(surface.stops, 1);
}

void TestCameraProducer::badHeaders_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("zero width") << 0 << 48;
    QTest::newRow("zero height") << 64 << 0;
    QTest::newRow("negative width") << -64 << 48;
    QTest::newRow("negative height") << 64 << -1;
    QTest::newRow("one line more than the area") << 64 << 49;
    // 1 * 3077 * 3 bytes fit the area of 64 * 48 * 3 + 16 only without the header.
    QTest::newRow("fits without the header") << 1 << 3077;
    // 65536 * 65536 * 3 wraps to 0 in 32 bits.
    QTest::newRow("wraps in 32 bits") << 65536 << 65536;
    QTest::newRow("widest line") << INT_MAX << 1;
}

// A writer of only bad frames, each with a new stamp: nothing is presented, and they are no
// new frames, so the watchdog counts from the start. The polls are the test's own, so that a
// busy machine changes nothing of what each one sees.
void TestCameraProducer::badHeaders()
{
    QFETCH(int, width);
    QFETCH(int, height);

    LocalProducer<SteppedProducer> local(QStringLiteral("bad"));
    QVERIFY(local.area.created);
    local.area.writer.writeContent(camerawriter::patternFrame(frameSize, 0));
    const auto publishBadFrame = [&] {
        local.area.writer.writeHeader(width, height);
        local.area.writer.publish();
    };
    local.producer.setNoFramesTimeout(std::numeric_limits<qint64>::max());
    QVERIFY(local.start());
    constexpr int badFrames = 10;
    constexpr int pause = 20;
    for (int i = 0; i < badFrames; ++i) {
        publishBadFrame();
        local.producer.step();
        QCOMPARE(local.producer.state(), int(CameraProducer::ProducerRunning));
        QThread::msleep(pause);
    }
    QCOMPARE(local.area.writer.stamp(), quint64(badFrames));

    // At least badFrames * pause have passed since the start; had a bad frame counted as new,
    // the last one would have started the wait anew.
    local.producer.setNoFramesTimeout(badFrames * pause / 2);
    publishBadFrame();
    local.producer.step();
    QCOMPARE(local.producer.state(), int(CameraProducer::ProducerStopped));
    QVERIFY(local.surface.frames.isEmpty());
    QVERIFY(local.surface.starts.isEmpty());
    QCOMPARE(local.producer.errorText(), QStringLiteral("No new frames"));
    QVERIFY(!local.producer.isValid());
}

void TestCameraProducer::badHeadersFromTheWriterProgram()
{
    WrittenArea area(QStringLiteral("badwriter"));
    QVERIFY(area.start({QStringLiteral("--bad-header"), QStringLiteral("too-large")}));
    QTRY_COMPARE_WITH_TIMEOUT(area.producer.state(), int(CameraProducer::ProducerStopped), 5000);
    QVERIFY(area.surface.frames.isEmpty());
    QCOMPARE(area.producer.errorText(), QStringLiteral("No new frames"));
}

void TestCameraProducer::areaShrinksUnderTheMapping_data()
{
    QTest::addColumn<qint64>("shrunk");

    QTest::newRow("to a smaller picture's size") << qint64(CameraWriter::areaSizeFor({32, 24}));
    QTest::newRow("below the header") << qint64(8);
    QTest::newRow("to nothing") << qint64(0);
}

// A camera process shrinks the area under the mapping (a restart with a smaller picture) and
// publishes a frame its old header still describes: nothing is read past the area's end, and
// the next good frames show, of the smaller area and of the area grown again.
void TestCameraProducer::areaShrinksUnderTheMapping()
{
    QFETCH(qint64, shrunk);

    LocalProducer<SteppedProducer> local(QStringLiteral("shrink"));
    QVERIFY(local.start());
    auto &[area, surface, producer] = local;
    area.writeFrame();
    producer.step();
    QCOMPARE(surface.frames.size(), 1);

    QVERIFY(area.writer.resize(quint64(shrunk)));
    area.writer.publish();
    producer.step();
    QCOMPARE(surface.frames.size(), 1);

    const QSize smaller(32, 24);
    QVERIFY(area.writer.resize(CameraWriter::areaSizeFor(smaller)));
    QVERIFY(area.writer.writeFrame(camerawriter::patternFrame(smaller, 1)));
    producer.step();
    QCOMPARE(surface.frames.size(), 2);
    QCOMPARE(surface.frames.last().size(), smaller);

    QVERIFY(area.writer.resize(CameraWriter::areaSizeFor(frameSize)));
    area.writeFrame();
    producer.step();
    QCOMPARE(surface.frames.size(), 3);
    QCOMPARE(surface.frames.last().size(), frameSize);
    QCOMPARE(surface.frames.last().pixelColor(48, 36), camerawriter::bottomRightColour);
    QCOMPARE(producer.state(), int(CameraProducer::ProducerRunning));
}

void TestCameraProducer::watchdog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("end");

    QTest::newRow("frozen stamp") << QStringList {QStringLiteral("--freeze-after"),
        QStringLiteral("3")} << QString();
    QTest::newRow("zero stamp") << QStringList {QStringLiteral("--freeze-after"),
        QStringLiteral("0")} << QString();
    QTest::newRow("writer exited")
        << QStringList {QStringLiteral("--frames"), QStringLiteral("100")} << QString();
    QTest::newRow("writer killed") << QStringList() << QStringLiteral("kill");
    QTest::newRow("writer terminated") << QStringList() << QStringLiteral("terminate");
}

// The poll ends once, with one empty frame; a restarted writer is taken up by open + start.
void TestCameraProducer::watchdog()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, end);

    WrittenArea area(QStringLiteral("watchdog"));
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(area.start(arguments));
    if (!end.isEmpty()) {
        QTRY_VERIFY(area.surface.frames.size() >= 2);
        QVERIFY(end == QLatin1String("kill") ? area.writer.kill() : area.writer.terminate());
    }
    CameraProducer &producer = area.producer;
    QTRY_COMPARE_WITH_TIMEOUT(producer.state(), int(CameraProducer::ProducerStopped), 5000);
    // More than a second after the last new frame.
    QVERIFY2(elapsed.elapsed() > 1000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(producer.errorText(), QStringLiteral("No new frames"));
    QVERIFY(!producer.isValid());
    QCOMPARE(area.surface.emptyFrames, 1);
    const int frames = area.surface.frames.size();
    QTest::qWait(200);
    QCOMPARE(area.surface.emptyFrames, 1);
    QCOMPARE(area.surface.frames.size(), frames);

    // Nothing until a successful open.
    producer.start();
    QCOMPARE(producer.state(), int(CameraProducer::ProducerStopped));

    area.writer.kill();
    QVERIFY(area.start());
    QVERIFY(producer.errorText().isEmpty());
    QCOMPARE(producer.state(), int(CameraProducer::ProducerRunning));
    QTRY_VERIFY(area.surface.frames.size() >= frames + 3);
}

void TestCameraProducer::noSurfaceNoWatchdog()
{
    LocalArea area(QStringLiteral("nosurface"), frameSize);
    QVERIFY(area.created);
    QuickWatchdogProducer producer;
    QVERIFY(producer.open(area.name()));
    producer.start();
    QTest::qWait(3 * QuickWatchdogProducer::quickTimeout);
    QCOMPARE(producer.state(), int(CameraProducer::ProducerRunning));
    QVERIFY(producer.isValid());
    QVERIFY(producer.errorText().isEmpty());
}

void TestCameraProducer::lifecycle()
{
    LocalArea area(QStringLiteral("lifecycle"), frameSize);
    QVERIFY(area.created);
    RecordingSurface surface;
    CameraProducer producer;
    producer.setVideoSurface(&surface);

    producer.start();
    QCOMPARE(producer.state(), int(CameraProducer::ProducerIdle));
    producer.stop();
    QCOMPARE(producer.state(), int(CameraProducer::ProducerIdle));

    QVERIFY(producer.open(area.name()));
    producer.start();
    producer.start();
    area.writeFrame();
    QTRY_COMPARE(surface.frames.size(), 1);
    producer.stop();
    QCOMPARE(producer.state(), int(CameraProducer::ProducerStopped));
    area.writeFrame();
    QTest::qWait(150);
    QCOMPARE(surface.frames.size(), 1);
    // Stopping leaves the surface showing the last frame.
    QVERIFY(surface.isActive());

    QVERIFY(producer.open(area.name()));
    QCOMPARE(producer.state(), int(CameraProducer::ProducerStopped));
    producer.start();
    QTRY_COMPARE(surface.frames.size(), 2);
}

void TestCameraProducer::failedReopen_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("then stop") << true;
    QTest::newRow("then the watchdog") << false;
}

// A failed open leaves the poll reading the mapping it had; stop() and the watchdog still end
// it, the watchdog with one empty frame.
void TestCameraProducer::failedReopen()
{
    QFETCH(bool, stop);

    LocalProducer<CameraProducer> local(QStringLiteral("reopen"));
    QVERIFY(local.start());
    auto &[area, surface, producer] = local;
    area.writeFrame();
    QTRY_COMPARE(surface.frames.size(), 1);

    QVERIFY(!producer.open(uniqueAreaName(QStringLiteral("gone"))));
    QVERIFY(!producer.isValid());
    QCOMPARE(producer.errorText(), systemText(ENOENT));
    area.writeFrame();
    QTRY_COMPARE(surface.frames.size(), 2);

    if (stop) {
        producer.stop();
        QCOMPARE(producer.state(), int(CameraProducer::ProducerStopped));
        area.writeFrame();
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(producer.state(), int(CameraProducer::ProducerStopped), 5000);
    }
    QTest::qWait(200);
    QCOMPARE(surface.frames.size(), 2);
    QCOMPARE(surface.emptyFrames, stop ? 0 : 1);
}

void TestCameraProducer::surfaceReplaced()
{
    LocalArea area(QStringLiteral("surfaces"), frameSize);
    QVERIFY(area.created);
    RecordingSurface first;
    auto second = std::make_unique<RecordingSurface>();
    QuickWatchdogProducer producer;
    producer.setVideoSurface(&first);
    QVERIFY(producer.open(area.name()));
    producer.start();
    area.writeFrame();
    QTRY_COMPARE(first.frames.size(), 1);

    producer.setVideoSurface(second.get());
    QCOMPARE(first.stops, 1);
    QVERIFY(!first.isActive());
    area.writeFrame();
    QTRY_COMPARE(second->frames.size(), 1);
    QCOMPARE(second->starts.size(), 1);
    QCOMPARE(first.frames.size(), 1);

    // A surface its owner destroyed counts as none: polls do nothing, and no watchdog.
    second.reset();
    QCOMPARE(producer.videoSurface(), nullptr);
    area.writeFrame();
    QTest::qWait(3 * QuickWatchdogProducer::quickTimeout);
    QCOMPARE(producer.state(), int(CameraProducer::ProducerRunning));
}

void TestCameraProducer::qmlTypeFeedsAVideoOutput()
{
    LocalArea area(QStringLiteral("qml"), frameSize);
    QVERIFY(area.created);
    QVERIFY(CameraProducer::registerQmlType() >= 0);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "import QtMultimedia 5.15\n"
                      "import Velkaron 1.0\n"
                      "Item {\n"
                      "    width: 320; height: 240\n"
                      "    property alias camera: camera\n"
                      "    property alias output: output\n"
                      "    Camera { id: camera }\n"
                      "    VideoOutput { id: output; anchors.fill: parent; source: camera }\n"
                      "}\n",
        QUrl());
    std::unique_ptr<QObject> scene(component.create());
    QVERIFY2(scene, qPrintable(component.errorString()));

    auto *camera = qobject_cast<CameraProducer *>(scene->property("camera").value<QObject *>());
    auto *output = scene->property("output").value<QObject *>();
    QVERIFY(camera);
    QVERIFY(output);
    QVERIFY(camera->videoSurface());

    QVERIFY(QMetaObject::invokeMethod(camera, "open", Q_ARG(QString, area.name())));
    QVERIFY(camera->isValid());
    QVERIFY(QMetaObject::invokeMethod(camera, "start"));
    area.writeFrame();
    QTRY_COMPARE(output->property("sourceRect").toRectF(), QRectF(QPointF(0, 0), frameSize));
}

QTEST_MAIN(TestCameraProducer)

#include "tst_cameraproducer.moc"
