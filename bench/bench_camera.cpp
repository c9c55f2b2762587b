// The camera picture's cost and pace.
//
// 1. The producer's own step for one new 1280x720 frame in a real shared-memory area (look at
//    the area's size, read the header, convert the pixels to RGB32, present them to a surface)
//    against what it cannot do without: the area's size looked at (the writer may shrink it)
//    and a plain QImage::convertToFormat(Format_RGB32) of the same pixels; interleaved rounds,
//    the best of each counts. Target: a ratio of at most 1.0.
// 2. The frames a second a visible 1280x720 Camera shows from the writer program at 30 a
//    second, against the lower of the poll's 25 and the writer's measured rate. Target: at
//    least 0.9.

#include "camera.h"
#include "cameraproducer.h"
#include "cameraproducer_p.h"
#include "camerawriter.h"
#include "testpattern.h"

#include <QAbstractVideoSurface>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const QSize frameSize(1280, 720);

// Accepts every frame and keeps the latest, as a painting surface would.
class KeepingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType) const override
    {
        return {QVideoFrame::Format_RGB32};
    }
    bool present(const QVideoFrame &frame) override
    {
        latest = frame;
        ++presented;
        return true;
    }

    QVideoFrame latest;
    int presented = 0;
};

// Runs the producer's frame step directly.
class SteppedProducer : public CameraProducer
{
public:
    void step() { d_ptr->poll(); }
};

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

bool frameStep()
{
    CameraWriter writer;
    const QString name = QStringLiteral("/vk-bench-%1").arg(QCoreApplication::applicationPid());
    if (!writer.create(name, CameraWriter::areaSizeFor(frameSize))
        || !writer.writeFrame(camerawriter::patternFrame(frameSize, 0))) {
        std::fprintf(stderr, "cannot write the area %s\n", qPrintable(name));
        return false;
    }
    KeepingSurface surface;
    SteppedProducer producer;
    producer.setVideoSurface(&surface);
    if (!producer.open(name)) {
        std::fprintf(stderr, "cannot open the area: %s\n", qPrintable(producer.errorText()));
        return false;
    }
    producer.start();

    boost::interprocess::shared_memory_object area(
        boost::interprocess::open_only, name.toUtf8().constData(), boost::interprocess::read_only);
    boost::interprocess::mapped_region mapping(area, boost::interprocess::read_only);
    const uchar *pixels = static_cast<const uchar *>(mapping.get_address()) + 16;
    QImage converted;

    // One step of each in turn, so that a busy machine slows both alike; the fastest of
    // many rounds is the cost of the work itself.
    const int rounds = 400;
    double bestProducer = 0;
    double bestConversion = 0;
    for (int round = 0; round < rounds; ++round) {
        const double producerStep = millisecondsOf([&] {
            writer.publish();
            producer.step();
        });
        const double conversion = millisecondsOf([&] {
            boost::interprocess::offset_t size = 0;
            if (!area.get_size(size) || quint64(size) < mapping.get_size())
                return;
            const QImage frame(pixels, frameSize.width(), frameSize.height(), frameSize.width() * 3,
                QImage::Format_RGB888);
            converted = frame.convertToFormat(QImage::Format_RGB32);
        });
        bestProducer = round == 0 ? producerStep : std::min(bestProducer, producerStep);
        bestConversion = round == 0 ? conversion : std::min(bestConversion, conversion);
    }
    if (surface.presented != rounds) {
        std::fprintf(stderr, "the producer presented %d of %d frames\n", surface.presented, rounds);
        return false;
    }
    const double ratio = bestProducer / bestConversion;
    std::printf("frame step, 1280x720:     producer %.3f ms, size and conversion %.3f ms: "
                "ratio %.3f (target <= 1.0) %s\n",
        bestProducer, bestConversion, ratio, ratio <= 1.0 ? "met" : "MISSED");
    return true;
}

// The writer's stamp, a frame counter; 0 while the area cannot be read.
quint64 stampOf(const QString &name)
{
    try {
        boost::interprocess::shared_memory_object area(boost::interprocess::open_only,
            name.toUtf8().constData(), boost::interprocess::read_only);
        boost::interprocess::mapped_region mapping(area, boost::interprocess::read_only, 0, 8);
        quint64 stamp = 0;
        std::memcpy(&stamp, mapping.get_address(), sizeof stamp);
        return stamp;
    } catch (const boost::interprocess::interprocess_exception &) {
        return 0;
    }
}

class CountingCamera : public Camera
{
public:
    using Camera::Camera;
    int pictures = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!frame().isNull())
            ++pictures;
        Camera::paintEvent(event);
    }
};

bool cameraPace()
{
    const QString program
        = QDir(QCoreApplication::applicationDirPath())
              .filePath(QStringLiteral("../platform/camerawriter/velkaron-camera-writer"));
    const QString name
        = QStringLiteral("/vk-bench-pace-%1").arg(QCoreApplication::applicationPid());
    QProcess writer;
    writer.start(program,
        {QStringLiteral("--name"), name, QStringLiteral("--size"), QStringLiteral("1280x720"),
            QStringLiteral("--rate"), QStringLiteral("30")});
    if (!writer.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the writer %s did not start\n", qPrintable(program));
        return false;
    }

    CountingCamera camera;
    camera.resize(frameSize);
    camera.show();
    if (!camera.open(name)) {
        std::fprintf(stderr, "cannot open the writer's area\n");
        return false;
    }
    camera.start();
    QElapsedTimer settle;
    settle.start();
    while (camera.pictures == 0 && settle.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const int firstPicture = camera.pictures;
    const quint64 firstStamp = stampOf(name);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = clock.elapsed() / 1000.0;
    const double shown = (camera.pictures - firstPicture) / seconds;
    const double written = double(stampOf(name) - firstStamp) / seconds;
    writer.terminate();
    writer.waitForFinished(5000);

    const double pace = std::min(25.0, written);
    const double ratio = shown / pace;
    std::printf("visible camera, 1280x720: %.1f frames a second shown, writer %.1f, poll 25: "
                "ratio %.2f (target >= 0.9) %s\n",
        shown, written, ratio, ratio >= 0.9 ? "met" : "MISSED");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool step = frameStep();
    const bool pace = cameraPace();
    return step && pace ? 0 : 1;
}
