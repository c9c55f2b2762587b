// The cost of the camera picture a page asks for ("face.recognize.control" "get_general_frame"):
// taken from the host, written as a compressed PNG data URL in another thread, carried
// through the host widget to a real page, which shows it. Two frames: a camera-like one of
// 1920 x 1080 (a scene of soft shapes under a sensor's noise, whose PNG takes about what a
// photo's does) and a 4K one of noise, the worst, scaled down until its PNG fits
// maximumLoadedPngBytes. For each, the best of five rounds of the time until the page shows
// it and of the GUI thread's longest pause meanwhile (a timer's ticks), against the baseline
// of the same reply's JSON trip alone: a handler that publishes the finished data URL at once.
// Target: the pause at most 50 ms above the baseline. For comparison, how long Qt takes here
// to write the frame as an uncompressed PNG, which a GUI thread would otherwise wait for. The
// "kandril" debug lines are off, as on a robot.

#include "benchround.h"

#include <kandril/facerecognizecontrolhandler.h>
#include <kandril/kandril.h>
#include <kandril/kandrilconstants.h>
#include <kandril/message.h>
#include <kandril/messagequeuebrocker.h>
#include <qtappframe/applicationmanager.h>
#include <qtappframe/plugininterface.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using kandril::Message;
namespace constants = kandril::constants;

namespace {

// The page's script: show(type) sends a request of that topic asking for the frame and
// leaves, once the page has decoded the picture, the milliseconds since the request, the data
// URL's length and the picture's size in window.result.
const char script[] = R"(
    var started = 0;
    bridge.message.connect(function (message) {
        if (message.type !== "face.general.frame")
            return;
        var image = new Image();
        image.onload = function () {
            window.result = (performance.now() - started) + " " + message.image.length + " "
                + image.naturalWidth + "x" + image.naturalHeight;
        };
        image.onerror = function () {
            window.result = (performance.now() - started) + " 0 none";
        };
        image.src = message.image;
    });
    window.show = function (type) {
        window.result = null;
        started = performance.now();
        bridge.sendMessage({type: type, get_general_frame: true}, function () { });
    };)";

// A scene of soft shapes and gradients, as a camera sees a room, under a sensor's noise of a
// few levels a sample: the noise is what a PNG cannot compress.
QImage cameraLikeFrame(const QSize &size)
{
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient wall(0, 0, 0, size.height());
    wall.setColorAt(0, QColor(196, 188, 170));
    wall.setColorAt(1, QColor(92, 84, 80));
    painter.fillRect(frame.rect(), wall);
    QRandomGenerator shapes(3);
    for (int i = 0; i < 24; ++i) {
        const QPointF centre(shapes.bounded(size.width()), shapes.bounded(size.height()));
        const double radius = 40 + shapes.bounded(size.height() / 3);
        QRadialGradient light(centre, radius);
        light.setColorAt(
            0, QColor(shapes.bounded(256), shapes.bounded(256), shapes.bounded(256), 220));
        light.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(light);
        painter.drawEllipse(centre, radius, radius * 0.8);
    }
    painter.end();
    QRandomGenerator noise(4);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 bits = noise.generate();
            // Three samples of -4..3 each.
            const auto grain = [bits](int value, int shift) {
                return qBound(0, value + int((bits >> shift) & 7) - 4, 255);
            };
            line[x] = qRgb(
                grain(qRed(line[x]), 0), grain(qGreen(line[x]), 3), grain(qBlue(line[x]), 6));
        }
    }
    return frame;
}

QImage noiseFrame(const QSize &size)
{
    QImage frame(size, QImage::Format_RGB32);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(frame.bits()),
        qsizetype(frame.sizeInBytes() / sizeof(quint32)));
    return frame;
}

bench::PageRound show(QWebEnginePage *page, const QString &topic)
{
    return bench::measuredRound(page, QStringLiteral("show(\"%1\")").arg(topic), 5);
}

// How long Qt takes to write the frame as an uncompressed PNG, the best of three.
double uncompressedMs(const QImage &frame)
{
    double fastest = 0;
    for (int i = 0; i < 3; ++i) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QElapsedTimer timer;
        timer.start();
        frame.save(&buffer, "PNG", 100);
        const double ms = timer.nsecsElapsed() / 1e6;
        fastest = i == 0 ? ms : std::min(fastest, ms);
    }
    return fastest;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::prepareWebEngine();
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));

    QImage frame;
    PluginInterface plugin;
    plugin.init(QStringLiteral("bench"), QSharedPointer<ApplicationManager>::create());
    QObject::connect(
        &plugin, &PluginInterface::signalGetGeneralFaceFrame, &plugin, [&] { return frame; },
        Qt::DirectConnection);

    kandril::Kandril host;
    host.registerEventHandler(constants::FACE_RECOGNIZE_CONTROL,
        new kandril::FaceRecognizeControlHandler(&plugin, host.brocker()));
    // The last reply's data URL; the baseline publishes it again at once.
    QString finished;
    host.registerEventHandler(constants::FACE_GENERAL_FRAME, [&](Message reply) {
        finished = reply.attributes().value(QStringLiteral("image")).toString();
    });
    host.registerEventHandler(constants::CUSTOM_EVENT_JS, [&](Message) {
        host.brocker()->publish(
            Message(constants::FACE_GENERAL_FRAME, {{QStringLiteral("image"), finished}}));
    });
    QTemporaryDir folder;
    QWebEnginePage *view = bench::showBridgePage(host, folder.path(), script);
    if (!view) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    frame = QImage(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::green);
    show(view, constants::FACE_RECOGNIZE_CONTROL);

    bool met = true;
    const struct
    {
        const char *name;
        QImage picture;
    } frames[] = {
        {"camera-like 1920 x 1080", cameraLikeFrame(QSize(1920, 1080))},
        {"noise 3840 x 2160", noiseFrame(QSize(3840, 2160))},
    };
    for (const auto &each : frames) {
        frame = each.picture;
        show(view, constants::FACE_RECOGNIZE_CONTROL);
        // Alternating, so that a busy machine disturbs both alike.
        QList<bench::PageRound> madeRounds;
        QList<bench::PageRound> baselineRounds;
        for (int i = 0; i < 5; ++i) {
            madeRounds << show(view, constants::FACE_RECOGNIZE_CONTROL);
            baselineRounds << show(view, constants::CUSTOM_EVENT_JS);
        }
        const bench::PageRound made = bench::bestOf(madeRounds);
        const bench::PageRound baseline = bench::bestOf(baselineRounds);
        const bool roundMet = made.longestPauseMs <= baseline.longestPauseMs + 50;
        met = met && roundMet;
        // The answer: the data URL's length and the size shown.
        std::printf("%-24s: shown %s in %5.0f ms, a PNG of %.2f MiB; GUI thread's longest "
                    "pause %4lld ms, the reply's JSON trip alone %4lld ms (shown in %4.0f ms); "
                    "target at most 50 ms above it: %s. Written uncompressed: %4.0f ms\n",
            each.name, qPrintable(made.answer().section(' ', 1)), made.milliseconds(),
            made.answer().section(' ', 0, 0).toDouble() * 3 / 4 / (1024 * 1024),
            qint64(made.longestPauseMs), qint64(baseline.longestPauseMs), baseline.milliseconds(),
            roundMet ? "met" : "NOT MET", uncompressedMs(each.picture));
    }
    return met ? 0 : 1;
}
