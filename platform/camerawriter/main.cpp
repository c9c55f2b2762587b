// velkaron-camera-writer: a stand-in for the robot's camera process. It writes frames into
// the shared-memory area the screens' camera reads: a test picture or a video looped, at a
// given rate, and can misbehave on purpose (freeze, change size, write bad headers). The
// area is removed when the program ends, also on SIGTERM and SIGINT, and with
// --end-with-parent when the test that started it ends.

#include "camerawriter.h"
#include "testpattern.h"
#include "videoframes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Set only by requestStop and read by the frame loop and sleepUntil; volatile sig_atomic_t is the
// type a signal handler may write and the interrupted code then read.
volatile std::sig_atomic_t stopRequested = 0;

// Does nothing but set the flag, so main leaves its loop at the next check and returns normally,
// and the writer's destructor still removes the area; ending the process inside the handler would
// skip that.
void requestStop(int)
{
    stopRequested = 1;
}

// Runs first in main, so a SIGTERM or SIGINT that comes while options are read or the video starts
// sets the flag instead of ending the process; the loop then writes no frame and the area is still
// removed.
void installStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A reader of the output that is gone (the test that started it) must not keep the area
    // from being removed.
    std::signal(SIGPIPE, SIG_IGN);
}

// Both streams are built on first use and kept for the program's life; Qt::endl after each message
// flushes it, so a reading process gets each line as soon as it is written.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Wants exactly one 'x' between two integers above 0: "1280x720" gives 1280 by 720, while "1280x",
// "1280X720" or "1x2x3" fail. With a wrong number of parts *size keeps its old value, but both
// flags stay false, so the result is false.
bool parseSize(const QString &text, QSize *size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool widthOk = false;
    bool heightOk = false;
    if (parts.size() == 2)
        *size = QSize(parts[0].toInt(&widthOk), parts[1].toInt(&heightOk));
    return widthOk && heightOk && size->width() > 0 && size->height() > 0;
}

// What the header says instead of the frame's size.
enum class BadHeader { None, TooLarge, Zero, Negative };

struct Options
{
    QString name;
    QSize size;
    quint64 areaSize = 0;
    double rate = 25;
    quint64 frames = 0;
    qint64 freezeAfter = -1;
    qint64 resizeAt = -1;
    QSize resizeTo;
    BadHeader badHeader = BadHeader::None;
    QString video;
    qint64 parent = 0;
};

bool readOptions(const QCoreApplication &application, Options *options)
{
    // process() handles --help and unknown options itself, ending the program before any check
    // below runs.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes camera frames into a shared-memory area as the robot's camera process does."));
    parser.addHelpOption();
    const QCommandLineOption name(QStringLiteral("name"),
        QStringLiteral("The area's name (default ImageSharedMemory)."), QStringLiteral("name"),
        QStringLiteral("ImageSharedMemory"));
    const QCommandLineOption size(QStringLiteral("size"),
        QStringLiteral("The frame size (default 1280x720)."), QStringLiteral("WxH"),
        QStringLiteral("1280x720"));
    const QCommandLineOption areaSize(QStringLiteral("area-size"),
        QStringLiteral("The area's size in bytes (default: what the largest frame needs)."),
        QStringLiteral("bytes"));
    const QCommandLineOption rate(QStringLiteral("rate"),
        QStringLiteral("Frames a second (default 25)."), QStringLiteral("rate"),
        QStringLiteral("25"));
    const QCommandLineOption frames(QStringLiteral("frames"),
        QStringLiteral("Ends after this many frames (default: runs until stopped)."),
        QStringLiteral("count"));
    const QCommandLineOption freezeAfter(QStringLiteral("freeze-after"),
        QStringLiteral("Writes nothing more after this many frames, and keeps running."),
        QStringLiteral("count"));
    const QCommandLineOption resizeAt(QStringLiteral("resize-at"),
        QStringLiteral("From this frame on the frames have the size of --resize-to."),
        QStringLiteral("frame"));
    const QCommandLineOption resizeTo(QStringLiteral("resize-to"),
        QStringLiteral("The frame size from --resize-at on."), QStringLiteral("WxH"));
    const QCommandLineOption badHeader(QStringLiteral("bad-header"),
        QStringLiteral("Every header says a size that does not fit: too-large (65536x65536), "
                       "zero (width 0) or negative (height -1)."),
        QStringLiteral("kind"));
    const QCommandLineOption video(QStringLiteral("video"),
        QStringLiteral("Frames from this video file, looped, instead of the test picture."),
        QStringLiteral("file"));
    const QCommandLineOption endWithParent(QStringLiteral("end-with-parent"),
        QStringLiteral("For tests: ends as on SIGTERM when process pid, its parent, ends, also "
                       "when that is killed."),
        QStringLiteral("pid"));
    parser.addOptions({name, size, areaSize, rate, frames, freezeAfter, resizeAt, resizeTo,
        badHeader, video, endWithParent});
    parser.process(application);

    // Prints the message and returns false, so each check can return its result; main turns false
    // into exit status 2.
    const auto fail = [](const QString &text) {
        err() << "velkaron-camera-writer: " << text << Qt::endl;
        return false;
    };
    options->name = parser.value(name);
    if (options->name.isEmpty())
        return fail(QStringLiteral("the name is empty"));
    if (!parseSize(parser.value(size), &options->size))
        return fail(QStringLiteral("--size wants WxH with both above 0"));
    bool ok = true;
    options->rate = parser.value(rate).toDouble(&ok);
    if (!ok || options->rate <= 0 || options->rate > 1000)
        return fail(QStringLiteral("--rate wants a number above 0 and at most 1000"));
    // An explicit --frames 0 is the same as leaving it out, since the loop treats 0 as no end.
    if (parser.isSet(frames)) {
        options->frames = parser.value(frames).toULongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("--frames wants a count"));
    }
    if (parser.isSet(freezeAfter)) {
        options->freezeAfter = parser.value(freezeAfter).toLongLong(&ok);
        if (!ok || options->freezeAfter < 0)
            return fail(QStringLiteral("--freeze-after wants a count"));
    }
    if (parser.isSet(resizeAt) != parser.isSet(resizeTo))
        return fail(QStringLiteral("--resize-at and --resize-to go together"));
    if (parser.isSet(resizeAt)) {
        options->resizeAt = parser.value(resizeAt).toLongLong(&ok);
        if (!ok || options->resizeAt < 0)
            return fail(QStringLiteral("--resize-at wants a frame number"));
        if (!parseSize(parser.value(resizeTo), &options->resizeTo))
            return fail(QStringLiteral("--resize-to wants WxH with both above 0"));
    }
    if (parser.isSet(badHeader)) {
        const QString kind = parser.value(badHeader);
        if (kind == QLatin1String("too-large"))
            options->badHeader = BadHeader::TooLarge;
        else if (kind == QLatin1String("zero"))
            options->badHeader = BadHeader::Zero;
        else if (kind == QLatin1String("negative"))
            options->badHeader = BadHeader::Negative;
        else
            return fail(QStringLiteral("--bad-header wants too-large, zero or negative"));
    }
    options->video = parser.value(video);
    if (parser.isSet(endWithParent)) {
        options->parent = parser.value(endWithParent).toLongLong(&ok);
        if (!ok || options->parent <= 0)
            return fail(QStringLiteral("--end-with-parent wants a process id"));
    }

    // The area holds the largest frame from the start: it never grows while read.
    options->areaSize = CameraWriter::areaSizeFor(options->size);
    // The area is sized for the larger of the two frame sizes; with the area's layout a 1280x720
    // frame needs 16 + 1280 * 720 * 3 = 2764816 bytes.
    if (options->resizeAt >= 0)
        options->areaSize = qMax(options->areaSize, CameraWriter::areaSizeFor(options->resizeTo));
    // An explicit size replaces the computed one and is checked only against the header's 16
    // bytes, so it may be too small for a frame; the loop then stops at the first writeContent
    // that fails, with status 1.
    if (parser.isSet(areaSize)) {
        options->areaSize = parser.value(areaSize).toULongLong(&ok);
        if (!ok || options->areaSize < CameraWriter::headerSize)
            return fail(QStringLiteral("--area-size wants at least 16 bytes"));
    }
    return true;
}

// Runs after writeContent has written the true header and pixels, and replaces only the header;
// with None the true header stays. Zero keeps the frame's height and Negative its width, so only
// one field is wrong.
void writeBadHeader(CameraWriter &writer, BadHeader kind, const QSize &size)
{
    switch (kind) {
    case BadHeader::TooLarge:
        // 65536 * 65536 is 0 in 32-bit arithmetic.
        writer.writeHeader(65536, 65536);
        break;
    case BadHeader::Zero:
        writer.writeHeader(0, size.height());
        break;
    case BadHeader::Negative:
        writer.writeHeader(size.width(), -1);
        break;
    case BadHeader::None:
        break;
    }
}

// Asks for SIGTERM when the parent ends; false when `parent` is not (or no longer) the parent.
bool endWithParent(qint64 parent)
{
    // The signal comes when the thread that started this process ends; a parent that ended
    // before the call shows in the check after it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    return getppid() == pid_t(parent);
}

// Sleeps until `deadline` unless a stop is requested meanwhile.
void sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    // Sleeping in slices of at most 20 ms lets a stop request end a long wait soon: at --rate 0.5
    // a frame's wait of 2 s is cut short within about 20 ms.
    constexpr auto slice = std::chrono::milliseconds(20);
    while (!stopRequested) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(deadline - now, slice));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    installStopHandlers();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velkaron-camera-writer"));
    Options options;
    if (!readOptions(application, &options))
        return 2;
    // Checked before the video and the area exist, so a wrong pid leaves nothing to remove; exit
    // status 1 as for the other failures at run time.
    if (options.parent > 0 && !endWithParent(options.parent)) {
        err() << "velkaron-camera-writer: process " << options.parent << " is not its parent"
              << Qt::endl;
        return 1;
    }

    // A video that does not decode is refused before the area exists.
    std::unique_ptr<camerawriter::VideoFrames> video;
    QImage firstVideoFrame;
    if (!options.video.isEmpty()) {
        video = std::make_unique<camerawriter::VideoFrames>(options.video, options.size);
        // When start() fails next() is not called, the frame stays null and the error from start()
        // is printed.
        if (video->start())
            firstVideoFrame = video->next();
        if (firstVideoFrame.isNull()) {
            err() << "velkaron-camera-writer: cannot decode " << options.video << ": "
                  << video->errorString() << Qt::endl;
            return 1;
        }
    }

    // Lives until main returns, so every return and break below still runs its destructor, which
    // removes the area.
    CameraWriter writer;
    if (!writer.create(options.name, options.areaSize)) {
        err() << "velkaron-camera-writer: cannot create " << options.name << ": "
              << writer.errorString() << Qt::endl;
        return 1;
    }
    // The name as the writer reports it (with the leading "/" that create() adds) and the mapped
    // size, flushed at once, so a process reading the output sees this line before the first
    // frame.
    out() << "ready " << writer.name() << ' ' << writer.size() << Qt::endl;

    // One frame's time in clock ticks: at the default rate 25 that is 1 / 25 = 0.04 s.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / options.rate));
    // Deadlines count from this start as (frame + 1) * period, so time spent writing does not add
    // up over frames; a frame that ends late gets no sleep and the next one catches up.
    const auto begin = std::chrono::steady_clock::now();
    int status = 0;
    quint64 written = 0;
    for (quint64 frame = 0; !stopRequested && (options.frames == 0 || frame < options.frames);
         ++frame) {
        // A frozen frame writes nothing and publishes no new stamp, so readers keep seeing the
        // last frame; the loop still sleeps and counts, so --frames still ends the program.
        const bool frozen = options.freezeAfter >= 0 && qint64(frame) >= options.freezeAfter;
        if (!frozen) {
            const QSize size = options.resizeAt >= 0 && qint64(frame) >= options.resizeAt
                ? options.resizeTo
                : options.size;
            // Frame 0 of a video is the one decoded before the area was created; later ones come
            // from the decoder.
            QImage picture = !video ? camerawriter::patternFrame(size, frame)
                : frame == 0        ? firstVideoFrame
                                    : video->next();
            if (picture.isNull()) {
                err() << "velkaron-camera-writer: " << video->errorString() << Qt::endl;
                status = 1;
                break;
            }
            // Only video frames after a resize differ from the wanted size here; they are
            // stretched to it without keeping the aspect ratio.
            if (picture.size() != size)
                picture = picture.scaled(size);
            // Fails when the frame does not fit the area, as with a too small --area-size; the
            // program then ends with status 1 instead of skipping the frame.
            if (!writer.writeContent(picture)) {
                err() << "velkaron-camera-writer: a " << size.width() << 'x' << size.height()
                      << " frame does not fit the area of " << writer.size() << " bytes"
                      << Qt::endl;
                status = 1;
                break;
            }
            writeBadHeader(writer, options.badHeader, size);
            // Comes last, after pixels and header, so a new stamp announces a frame that is
            // complete.
            writer.publish();
            ++written;
        }
        sleepUntil(begin + period * (frame + 1));
    }
    // Counts published frames only: frozen iterations are left out, so with --frames 10
    // --freeze-after 4 it reports 4.
    out() << "wrote " << written << " frames" << Qt::endl;
    return status;
}
