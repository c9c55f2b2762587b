#pragma once

// How long the event loop of the thread that makes it is held: a timer of that thread ticks
// every few milliseconds, and the longest time between two ticks is the longest hold. A thread
// of its own watches the ticks too and, while the loop has been held longer than
// `rescueAfterMs`, calls `rescue` every few tens of milliseconds (in that thread), so that a
// test of code that blocks for good can free it and fail instead of hanging.
//
//     EventLoopWatch watch;
//     ... requests served by this thread's event loop ...
//     QVERIFY(watch.longestHold() < 1000);
//
// On a busy machine a thread that is ready to run waits for a processor: longestOwnHold()
// leaves that wait out (the kernel counts it in the thread's "schedstat"), so that a hold
// compared with another is the thread's own work and its own waits.

#include <QByteArray>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace velkaron::test {

class EventLoopWatch
{
public:
    explicit EventLoopWatch(std::function<void()> rescue = {}, int rescueAfterMs = 5000);
    ~EventLoopWatch();

    EventLoopWatch(const EventLoopWatch &) = delete;
    EventLoopWatch &operator=(const EventLoopWatch &) = delete;

    // In milliseconds, since the watch was made or restarted; a hold under way (the caller's
    // own, when it calls from that thread) counts as far as it has come.
    qint64 longestHold() const;
    // The same, each hold without the time the thread was ready to run but given no processor;
    // as longestHold() where the kernel does not count it.
    qint64 longestOwnHold() const;
    // How many times the rescue was called.
    int rescues() const { return m_rescues; }
    // Forgets the holds so far.
    void restart();

private:
    // Milliseconds since the watch was made.
    qint64 now() const;
    // Milliseconds the watched thread has waited, ready to run, for a processor; 0 unknown.
    qint64 runQueueWait() const;
    void tick();
    void watch();

    const std::function<void()> m_rescue;
    const int m_rescueAfter;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    QTimer m_ticks;
    std::atomic<qint64> m_lastTick {0};
    std::atomic<qint64> m_longest {0};
    // The watched thread's schedstat, and its wait for a processor at the last tick.
    const QByteArray m_schedstat;
    std::atomic<qint64> m_lastWait {0};
    std::atomic<qint64> m_longestOwn {0};
    std::atomic_int m_rescues {0};
    std::atomic_bool m_stop {false};
    std::thread m_watcher; // last: it starts once the others are set
};

} // namespace velkaron::test
