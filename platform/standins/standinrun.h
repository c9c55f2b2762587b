#pragma once

#include <QList>
#include <QObject>

#include <functional>

/*
 * What a stand-in device does by itself after an operation, the way a real one reports the
 * progress of what it was asked: steps played one per tick of a timer in the device's
 * thread (which runs an event loop), the first one tick after the operation. The interval
 * is set before the device is used from another thread.
 */
class StandinRun
{
public:
    using Step = std::function<void()>;

    // 20 ms at first.
    int interval() const { return m_interval; }
    void setInterval(int milliseconds) { m_interval = milliseconds; }

    // Plays the steps on the device's thread; nothing once the device is gone.
    void play(QObject *device, QList<Step> steps) const;

private:
    int m_interval = 20;
};
