#include "eventloopwatch.h"

namespace velkaron::test {

EventLoopWatch::EventLoopWatch(std::function<void()> rescue, int rescueAfterMs)
    : m_rescue(std::move(rescue))
    , m_rescueAfter(rescueAfterMs)
    , m_watcher([this] { watch(); })
{
    m_ticks.setTimerType(Qt::PreciseTimer);
    m_ticks.setInterval(5);
    QObject::connect(&m_ticks, &QTimer::timeout, [this] { tick(); });
    m_ticks.start();
}

EventLoopWatch::~EventLoopWatch()
{
    m_stop = true;
    m_watcher.join();
}

qint64 EventLoopWatch::now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_start)
        .count();
}

qint64 EventLoopWatch::longestHold() const
{
    return qMax<qint64>(m_longest, now() - m_lastTick);
}

void EventLoopWatch::restart()
{
    m_lastTick = now();
    m_longest = 0;
}

void EventLoopWatch::tick()
{
    const qint64 at = now();
    const qint64 hold = at - m_lastTick;
    if (hold > m_longest)
        m_longest = hold;
    m_lastTick = at;
}

void EventLoopWatch::watch()
{
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_rescue && now() - m_lastTick > m_rescueAfter) {
            ++m_rescues;
            m_rescue();
        }
    }
}

} // namespace velkaron::test
