#include "standarderrorecho.h"
#include "standarderrorecho_p.h"
#include "writeall.h"
#include "writesignalguard.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lines go out in pieces of about this size, so that drain() sees a slow reader move on.
constexpr qsizetype pieceBytes = 64 * 1024;
// How long the end of the process waits for a standard error that takes nothing.
constexpr int exitStallMs = 2000;
// The writer lets lines gather this long before it takes them: one write for many lines, and
// threads that log rarely find it in their way.
constexpr std::chrono::milliseconds gatherTime(1);

// The end of the piece that starts at from: whole lines, about pieceBytes of them, or one
// longer line alone.
qsizetype pieceEnd(const QByteArray &lines, qsizetype from)
{
    if (lines.size() - from <= pieceBytes)
        return lines.size();
    const qsizetype lastLineEnd = lines.lastIndexOf('\n', from + pieceBytes - 1);
    if (lastLineEnd >= from)
        return lastLineEnd + 1;
    const qsizetype lineEnd = lines.indexOf('\n', from + pieceBytes);
    return lineEnd < 0 ? lines.size() : lineEnd + 1;
}

// Writes what standard error takes at once: the bytes written, fewer than size when its
// reader lags (a full pipe). A reader that is gone, or another error, takes everything: the
// lines are lost either way.
qsizetype writeAtOnce(const char *data, qsizetype size)
{
    struct stat status;
    if (fstat(STDERR_FILENO, &status) != 0)
        return size;
    qsizetype written = 0;
    if (S_ISSOCK(status.st_mode)) {
        while (written < size) {
            const ssize_t taken
                = send(STDERR_FILENO, data + written, size_t(size - written), MSG_DONTWAIT);
            if (taken < 0 && errno == EINTR)
                continue;
            if (taken < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK ? written : size;
            written += taken;
        }
        return written;
    }
    if (!S_ISFIFO(status.st_mode)) {
        // A file or a terminal takes lines without a reader's help.
        velkaron::writeAll(STDERR_FILENO, data, size);
        return size;
    }
    // A pipe with room takes PIPE_BUF bytes without waiting: it is written to while it has
    // room, and the description standard error shares with other processes stays as it is.
    while (written < size) {
        pollfd ready {STDERR_FILENO, POLLOUT, 0};
        if (poll(&ready, 1, 0) != 1)
            return written;
        if (ready.revents & (POLLERR | POLLHUP)) // no reader
            return size;
        const qsizetype piece = qMin<qsizetype>(size - written, PIPE_BUF);
        if (velkaron::writeAll(STDERR_FILENO, data + written, piece) != 0)
            return size;
        written += piece;
    }
    return written;
}

} // namespace

StandardErrorEcho::StandardErrorEcho()
    : StandardErrorEcho(*new StandardErrorEchoPrivate)
{ }

StandardErrorEcho::StandardErrorEcho(StandardErrorEchoPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

StandardErrorEcho::~StandardErrorEcho() = default;

StandardErrorEcho &StandardErrorEcho::instance()
{
    // Never destroyed: its thread may still write while the process ends.
    static StandardErrorEcho *const echo = new StandardErrorEcho;
    return *echo;
}

bool StandardErrorEcho::echo(const char *data, qsizetype size)
{
    Q_D(StandardErrorEcho);
    std::unique_lock<std::mutex> lock(d->mutex);
    if (!d->started && !d->start())
        return d->writeWithoutThread(data, size);
    if (!d->pending.isEmpty() && d->pending.size() + size > backlogBytes)
        return false;
    d->pending.append(data, int(size));
    if (d->writerIdle)
        d->linesWaiting.notify_one();
    return true;
}

void StandardErrorEcho::drain(int stallMs)
{
    Q_D(StandardErrorEcho);
    std::unique_lock<std::mutex> lock(d->mutex);
    while (!d->pending.isEmpty() || d->writing) {
        const std::uint64_t seen = d->piecesWritten;
        const bool moved = d->pieceWritten.wait_for(lock, std::chrono::milliseconds(stallMs),
            [d, seen] { return d->piecesWritten != seen; });
        if (!moved)
            return;
    }
}

bool StandardErrorEchoPrivate::writeWithoutThread(const char *data, qsizetype size)
{
    // A reader that is gone, or a file beyond its size limit, fails the write rather than
    // ending the process.
    const velkaron::WriteSignalGuard signalGuard;
    if (!unfinished.isEmpty()) {
        unfinished.remove(0, int(writeAtOnce(unfinished.constData(), unfinished.size())));
        if (!unfinished.isEmpty())
            return false;
    }
    const qsizetype written = writeAtOnce(data, size);
    if (written == 0)
        return false;
    // The rest of a line begun must come before any other line.
    unfinished = QByteArray(data + written, int(size - written));
    return true;
}

bool StandardErrorEchoPrivate::start()
{
    try {
        std::thread([this] { run(); }).detach();
    } catch (const std::system_error &) {
        return false;
    }
    started = true;
    // Lines handed over just before the process ends still reach standard error.
    std::atexit([] { StandardErrorEcho::instance().drain(exitStallMs); });
    return true;
}

void StandardErrorEchoPrivate::run()
{
    // A reader of standard error that is gone (EPIPE), or a standard error that is a file
    // beyond the file-size limit (EFBIG), then fails the write rather than ending the process:
    // the echo is dropped and the log files go on. Other threads keep the process's own way
    // with the signals.
    sigset_t writeSignals;
    sigemptyset(&writeSignals);
    sigaddset(&writeSignals, SIGPIPE);
    sigaddset(&writeSignals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &writeSignals, nullptr);
    for (;;) {
        QByteArray lines;
        {
            std::unique_lock<std::mutex> lock(mutex);
            writerIdle = true;
            linesWaiting.wait(lock, [this] { return !pending.isEmpty(); });
            writerIdle = false;
            lock.unlock();
            std::this_thread::sleep_for(gatherTime);
            lock.lock();
            lines.swap(pending);
            writing = true;
        }
        qsizetype from = 0;
        while (from < lines.size()) {
            const qsizetype end = pieceEnd(lines, from);
            // A failed write drops the piece: there is nowhere to report it.
            velkaron::writeAll(STDERR_FILENO, lines.constData() + from, end - from);
            from = end;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++piecesWritten;
                writing = from < lines.size();
            }
            pieceWritten.notify_all();
        }
    }
}
