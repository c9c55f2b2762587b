// The cost of the largest picture a page may load ("filesystem.control.request" "load_file"):
// read, checked, decoded and written back as a PNG data URL in another thread, carried
// through the host widget to a real page, which shows it. Four pictures of the most pixels
// (maximumPicturePixels): black, as in the report that set the bounds; black in 16 bits a
// sample, the most memory; the largest admitted, whose PNG nearly fills maximumLoadedPngBytes
// with noise at its top; all noise, refused once its PNG passes that bound. For each, the best of
// three rounds of the time until the page has it, against Qt decoding the same file alone in the
// same run (the least a load does), the GUI thread's longest pause meanwhile (a timer's ticks), and
// the process's peak resident memory above its level before, against the picture's decoded pixels.
// Targets: at most 2 s, a pause of at most 1 s, at most 400 MiB. The pause against two baselines
// of the same run, the same reply published again at once: its trip alone, the web channel
// carrying the message to the page, which the GUI thread cannot leave to another; and that trip
// with the message's page form made on the GUI thread too, as it was. The "kandril" debug lines
// are off, as on a robot.

#include "benchround.h"

#include <kandril/filesystemcontrolhandler.h>
#include <kandril/kandril.h>
#include <kandril/kandrilconstants.h>
#include <kandril/message.h>
#include <kandril/messagequeuebrocker.h>
#include <kandril/pagepicture.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using kandril::Message;
namespace constants = kandril::constants;

namespace {

// The page's script: show(name) loads the picture and leaves, once the page has decoded it,
// the milliseconds since the request and its size in window.result; again(kind) asks the
// bench for the last reply again, as the baselines publish it.
const char script[] = R"(
    var started = 0;
    bridge.message.connect(function (message) {
        if (message.type !== "filesystem.control.response")
            return;
        if (!message.file) {
            window.result = (performance.now() - started) + " refused";
            return;
        }
        var image = new Image();
        image.onload = function () {
            window.result = (performance.now() - started) + " shown "
                + image.naturalWidth + "x" + image.naturalHeight;
        };
        image.onerror = function () {
            window.result = (performance.now() - started) + " not shown";
        };
        image.src = message.file || "";
    });
    window.show = function (name) {
        window.result = null;
        started = performance.now();
        bridge.sendMessage({type: "filesystem.control.request", load_file: true,
            filename: name}, function () { });
    };
    window.again = function (kind) {
        window.result = null;
        started = performance.now();
        bridge.sendMessage({type: "system.custom.event.js", kind: kind}, function () { });
    };)";

bench::PageRound show(QWebEnginePage *page, const QString &name)
{
    return bench::measuredRound(page, QStringLiteral("show(\"%1\")").arg(name), 10);
}

// The last reply published again at once: its page form made ahead ("trip") or on the GUI
// thread ("form").
bench::PageRound again(QWebEnginePage *page, const char *kind)
{
    return bench::measuredRound(page, QStringLiteral("again(\"%1\")").arg(kind), 10);
}

// Qt's decoding of the file alone, the best of three, in milliseconds.
double decodingMs(const QString &path)
{
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage image(path);
        const double ms = timer.nsecsElapsed() / 1e6;
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    // The handler reads the robot's home: a folder of the bench's own.
    QTemporaryDir home;
    bench::prepareHomeBench(home.path());
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));

    const QSize largest(3840, int(kandril::maximumPicturePixels / 3840));
    QImage black(largest, QImage::Format_RGB32);
    black.fill(Qt::black);
    // Rows of noise at the top for nine tenths of maximumLoadedPngBytes, at 3 bytes a pixel;
    // all noise.
    QImage banded = black;
    const qint64 bandRows = kandril::maximumLoadedPngBytes * 9 / 10 / (3 * largest.width());
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(banded.bits()),
        qsizetype(banded.bytesPerLine() * bandRows / 4));
    QImage noise(largest, QImage::Format_RGB32);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.bits()),
        qsizetype(noise.sizeInBytes() / sizeof(quint32)));
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::green);
    // 16 bits a sample, decoded at 8 bytes a pixel.
    const QImage deep = black.convertToFormat(QImage::Format_RGBA64);
    const QDir folder(home.path());
    if (!black.save(folder.filePath(QStringLiteral("black.png")), "PNG")
        || !deep.save(folder.filePath(QStringLiteral("deep.png")), "PNG")
        || !banded.save(folder.filePath(QStringLiteral("largest.png")), "PNG", 100)
        || !noise.save(folder.filePath(QStringLiteral("noise.png")), "PNG", 100)
        || !small.save(folder.filePath(QStringLiteral("small.png")), "PNG")) {
        std::fprintf(stderr, "the pictures were not written\n");
        return 1;
    }
    const double pixelsMiB = double(black.sizeInBytes()) / (1024 * 1024);
    black = QImage();
    banded = QImage();
    noise = QImage();

    kandril::Kandril host;
    host.registerEventHandler(constants::FILESYSTEM_CONTROL_REQUEST,
        new kandril::FilesystemControlHandler(host.brocker()));
    // The last reply's attributes; the baselines publish them again at once, the page form
    // made ahead ("trip") or on the GUI thread ("form").
    QVariantMap lastReply;
    host.registerEventHandler(constants::FILESYSTEM_CONTROL_RESPONSE,
        [&](Message reply) { lastReply = reply.attributes(); });
    host.registerEventHandler(constants::CUSTOM_EVENT_JS, [&](Message request) {
        const Message reply(constants::FILESYSTEM_CONTROL_RESPONSE, lastReply);
        const bool ahead = request.attributes().value(QStringLiteral("kind")) == "trip";
        host.brocker()->publish(ahead ? reply.withJson() : reply);
    });
    QWebEnginePage *view = bench::showBridgePage(host, home.path(), script);
    if (!view) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    show(view, QStringLiteral("small.png"));

    std::printf("largest picture a page may load: %d x %d, %.1f MiB of pixels\n", largest.width(),
        largest.height(), pixelsMiB);
    bool met = true;
    for (const char *name : {"black.png", "deep.png", "largest.png", "noise.png"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        const double decoding = decodingMs(path);
        // Alternating, so that a busy machine disturbs each alike.
        QList<bench::PageRound> loads;
        QList<bench::PageRound> trips;
        QList<bench::PageRound> forms;
        for (int i = 0; i < 3; ++i) {
            loads << show(view, QString::fromLatin1(name));
            trips << again(view, "trip");
            forms << again(view, "form");
        }
        // The targets hold for every round: the fastest time, the longest pause, the highest
        // peak.
        double milliseconds = loads.first().milliseconds();
        qint64 longestPauseMs = 0;
        double peakMiB = 0;
        for (const bench::PageRound &round : qAsConst(loads)) {
            milliseconds = std::min(milliseconds, round.milliseconds());
            longestPauseMs = std::max(longestPauseMs, round.longestPauseMs);
            peakMiB = std::max(peakMiB, round.peakMiB);
        }
        const bool roundMet = milliseconds <= 2000 && longestPauseMs <= 1000 && peakMiB <= 400;
        met = met && roundMet;
        std::printf("%-11s (%5.1f MiB): %s in %6.0f ms (%.1f x Qt's decoding alone, "
                    "%.0f ms); GUI thread's longest pause %4lld ms; peak memory +%4.0f MiB "
                    "(%.1f x the pixels); targets 2 s, 1 s, 400 MiB: %s\n",
            name, QFileInfo(path).size() / (1024.0 * 1024), qPrintable(loads.last().answer()),
            milliseconds, milliseconds / decoding, decoding, qint64(longestPauseMs), peakMiB,
            peakMiB / pixelsMiB, roundMet ? "met" : "NOT MET");
        // Against the baselines, the least pause of each.
        const qint64 load = bench::bestOf(loads).longestPauseMs;
        const qint64 trip = bench::bestOf(trips).longestPauseMs;
        const qint64 form = bench::bestOf(forms).longestPauseMs;
        std::printf("%13s the least pause: the load's %4lld ms, the reply's trip alone %4lld ms "
                    "(%.2f x), the trip with the page form made on the GUI thread %4lld ms "
                    "(%.2f x)\n",
            "", qint64(load), qint64(trip), double(load) / double(std::max<qint64>(trip, 1)),
            qint64(form), double(form) / double(std::max<qint64>(trip, 1)));
    }
    return met ? 0 : 1;
}
