#pragma once

// A page of the bridge in the host widget, and what one request of it costs the host in a
// benchmark: the GUI thread's longest pause and the process's peak memory while the page waits
// for its answer.

#include "benchwebengine.h"

#include <kandril/kandril.h>
#include <kandril/kandrilmessagehandler.h>
#include <kandril/kandrilproxy.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <algorithm>

#include <malloc.h>

namespace bench {

/*
 * Before the application object, for a bench that measures memory and whose handlers use the
 * robot's home: large blocks always mapped apart and unmapped when freed (glibc otherwise
 * raises the threshold after the first, and a round would reuse what the one before left),
 * the home in the folder, the browser engine prepared.
 */
inline void prepareHomeBench(const QString &home)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    qputenv("HOME", QFile::encodeName(home));
    prepareWebEngine();
}

/*
 * Shows a page of the bridge in the host widget, with the widget's forwarder: `script` runs
 * once the page has found the bridge, named `bridge` there, and window.ready is true after it.
 * The page is written into the folder as "bench.html". The page, or null when it was not
 * ready within 30 s.
 */
inline QWebEnginePage *showBridgePage(
    kandril::Kandril &host, const QString &folder, const char *script)
{
    static const char head[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<script>
window.ready = false;
window.result = null;
new QWebChannel(qt.webChannelTransport, function (channel) {
    var bridge = channel.objects._velkaron_internal;
)";
    static const char tail[] = R"(
    window.ready = true;
});
</script></head><body>bench</body></html>)";
    QFile html(QDir(folder).filePath(QStringLiteral("bench.html")));
    if (!html.open(QIODevice::WriteOnly) || html.write(head) < 0 || html.write(script) < 0
        || html.write(tail) < 0)
        return nullptr;
    html.close();
    host.resize(320, 240);
    host.show();
    new kandril::KandrilMessageHandler(host.findChild<kandril::KandrilProxy *>());
    host.load(QUrl::fromLocalFile(html.fileName()).toString());
    QWebEnginePage *page = host.findChild<QWebEngineView *>()->page();
    const bool ready = waitUntil(
        [&] { return evaluate(page, QStringLiteral("window.ready === true")).toBool(); }, 30000);
    return ready ? page : nullptr;
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// From now on, VmHWM is the peak from here.
inline void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct PageRound
{
    // The page's window.result, as text; empty when none came in two minutes.
    QString result;
    // The longest time between two ticks of a timer of the GUI thread.
    qint64 longestPauseMs = 0;
    // The peak resident memory above the level before, in MiB.
    double peakMiB = 0;

    // The result's first word as a number: the milliseconds the page took, as the benches'
    // pages give them.
    double milliseconds() const { return result.section(QLatin1Char(' '), 0, 0).toDouble(); }
    // The result's words after it.
    QString answer() const { return result.section(QLatin1Char(' '), 1); }
};

// The fastest round's result with the least pause and the least peak of all the rounds: what
// the machine allows at best, for figures compared with a baseline measured alike.
inline PageRound bestOf(const QList<PageRound> &rounds)
{
    PageRound best;
    for (const PageRound &round : rounds) {
        const bool first = &round == &rounds.first();
        if (first || round.milliseconds() < best.milliseconds())
            best.result = round.result;
        if (first || round.longestPauseMs < best.longestPauseMs)
            best.longestPauseMs = round.longestPauseMs;
        if (first || round.peakMiB < best.peakMiB)
            best.peakMiB = round.peakMiB;
    }
    return best;
}

// Runs the script, which starts a request and later sets window.result, and waits for the
// result; what the request cost meanwhile, measured with a timer ticking every `tickMs`.
inline PageRound measuredRound(QWebEnginePage *page, const QString &script, int tickMs)
{
    PageRound round;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setInterval(tickMs);
    QObject::connect(&ticks, &QTimer::timeout,
        [&] { round.longestPauseMs = std::max(round.longestPauseMs, sinceTick.restart()); });
    const long before = statusKiB("VmRSS:");
    resetPeakResident();
    sinceTick.start();
    ticks.start();
    evaluate(page, script);
    waitUntil(
        [&] {
            round.result = evaluate(page, QStringLiteral("window.result")).toString();
            return !round.result.isEmpty();
        },
        120000);
    round.longestPauseMs = std::max(round.longestPauseMs, sinceTick.elapsed());
    ticks.stop();
    round.peakMiB = (statusKiB("VmHWM:") - before) / 1024.0;
    return round;
}

} // namespace bench
