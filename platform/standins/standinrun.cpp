/*
 * Plays steps in order on the device's thread, one interval apart.
 */
#include "standinrun.h"

#include <QTimer>

namespace {

void playFrom(QObject *device, QList<StandinRun::Step> steps, int interval)
{
    if (steps.isEmpty())
        return;
    // The device is the context, so once it is destroyed the pending step and the rest are
    // dropped.
    QTimer::singleShot(interval, device, [device, steps, interval]() mutable {
        const StandinRun::Step step = steps.takeFirst();
        step();
        playFrom(device, steps, interval);
    });
}

} // namespace

void StandinRun::play(QObject *device, QList<Step> steps) const
{
    playFrom(device, std::move(steps), m_interval);
}
