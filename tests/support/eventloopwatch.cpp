/*
 * Measures how long the constructing thread's event loop goes without serving a 5 ms precise
 * timer, and can rescue a stalled loop from a second thread. tick() runs in the watched thread and
 * records the gap since the previous tick twice: as it is, and minus the growth of the thread's
 * run-queue wait read from its schedstat file. The watcher thread only reads m_lastTick and calls
 * the rescue. The atomics carry these values between the two threads.
 */
#include "eventloopwatch.h"

#include <QList>

#include <fcntl.h>
#include <unistd.h>

namespace velkaron::test {

EventLoopWatch::EventLoopWatch(std::function<void()> rescue, int rescueAfterMs)
    : m_rescue(std::move(rescue))
    , m_rescueAfter(rescueAfterMs)
    , m_schedstat(
          QByteArray("/proc/self/task/") + QByteArray::number(qint64(::gettid())) + "/schedstat")
    , m_watcher([this] { watch(); })
{
    // This baseline makes the first tick subtract only the wait that accrued after construction.
    m_lastWait = runQueueWait();
    m_ticks.setTimerType(Qt::PreciseTimer);
    m_ticks.setInterval(5);
    QObject::connect(&m_ticks, &QTimer::timeout, [this] { tick(); });
    m_ticks.start();
}

EventLoopWatch::~EventLoopWatch()
{
    m_stop = true;
    // The watcher sees the flag within about 20 ms, so join() does not hang.
    m_watcher.join();
}

qint64 EventLoopWatch::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_start)
        .count();
}

qint64 EventLoopWatch::runQueueWait() const
{
    // "time on the processor, time waiting for one, slices", in nanoseconds.
    const int file = ::open(m_schedstat.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[128] = {};
    const ssize_t read = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (read <= 0)
        return 0;
    const QList<QByteArray> fields = QByteArray(text, int(read)).simplified().split(' ');
    // The second field is in nanoseconds and becomes milliseconds here. "5000 3000000 12" gives 3.
    return fields.size() >= 2 ? fields.at(1).toLongLong() / 1000000 : 0;
}

qint64 EventLoopWatch::longestHold() const
{
    // The gap since the last tick is included, so a call made while the loop is held counts that
    // hold so far.
    return qMax<qint64>(m_longest, now() - m_lastTick);
}

qint64 EventLoopWatch::longestOwnHold() const
{
    return qMax<qint64>(m_longestOwn, now() - m_lastTick - (runQueueWait() - m_lastWait));
}

void EventLoopWatch::restart()
{
    m_lastWait = runQueueWait();
    m_lastTick = now();
    m_longest = 0;
    m_longestOwn = 0;
}

void EventLoopWatch::tick()
{
    const qint64 wait = runQueueWait();
    const qint64 at = now();
    const qint64 hold = at - m_lastTick;
    if (hold > m_longest)
        m_longest = hold;
    // Example: 120 ms between ticks while the processor wait grew by 80 ms gives an own hold of 40
    // ms.
    const qint64 own = hold - (wait - m_lastWait);
    if (own > m_longestOwn)
        m_longestOwn = own;
    m_lastWait = wait;
    m_lastTick = at;
}

void EventLoopWatch::watch()
{
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The rescue is called about every 20 ms, in the watcher thread, for as long as the gap
        // stays above m_rescueAfter.
        if (m_rescue && now() - m_lastTick > m_rescueAfter) {
            ++m_rescues;
            m_rescue();
        }
    }
}

} // namespace velkaron::test
