/*
 * Simulates drives between the points of a map. drivePoint() reports START and arms the
 * single-shot m_arrival timer for the remaining travel time; its timeout calls arrive(), which
 * reports FINISH. pause() banks the elapsed part of the leg measured by m_leg and later restarts
 * the timer with what is left. m_target >= 0 marks a drive under way.
 */
#include "standinnavigation.h"

#include "velkaronhelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

StandinNavigation::StandinNavigation(QObject *parent)
    : QObject(parent)
    , m_arrival(this)
{
    m_arrival.setSingleShot(true);
    connect(&m_arrival, &QTimer::timeout, this, &StandinNavigation::arrive);
}

bool StandinNavigation::loadMap(const QString &path)
{
    // Cleared first, so after a failed load every drivePoint() reports STOP.
    m_points.clear();
    QJsonDocument map;
    if (!velkaron::loadJson(path, &map))
        return false;
    for (const QJsonValue &point : map.object().value(QStringLiteral("points")).toArray()) {
        const QJsonValue id = point.toObject().value(QStringLiteral("id"));
        // Entries whose "id" is missing or not a number are skipped.
        if (id.isDouble())
            m_points.insert(id.toInt());
    }
    return true;
}

void StandinNavigation::setTravelTime(int milliseconds)
{
    m_travelTime = qMax(0, milliseconds);
}

void StandinNavigation::reportObstacle()
{
    m_calls.record(QStringLiteral("reportObstacle"));
    emit obstacleFound();
}

void StandinNavigation::reportBattery(BatteryState state)
{
    m_calls.record(QStringLiteral("reportBattery"), {int(state)});
    emit batteryChanged(state);
}

void StandinNavigation::drivePoint(const unsigned short &id)
{
    m_calls.record(QStringLiteral("drivePoint"), {int(id)});
    // A drive under way is dropped without FINISH, whether or not the new point exists.
    m_arrival.stop();
    if (!m_points.contains(id)) {
        // An unknown point also ends any drive under way. STOP carries the requested id.
        m_target = -1;
        report(MovementStatus::STOP, id);
        return;
    }
    m_target = id;
    // The full travel time is due. While paused, the timer stays off until pause(false) starts it
    // with m_remaining.
    m_remaining = m_travelTime;
    m_leg.start();
    if (!m_paused)
        m_arrival.start(int(m_remaining));
    report(MovementStatus::START, id);
}

void StandinNavigation::pause(const bool &state)
{
    m_calls.record(QStringLiteral("pause"), {state});
    if (state == m_paused)
        return;
    m_paused = state;
    // Outside a drive only the flag changes, and it takes effect at the next drivePoint().
    if (!isDriving())
        return;
    if (m_paused) {
        // With a travel time of 500, a pause after 200 ms leaves 300, and resuming arms the timer
        // for 300. Each pause subtracts only the leg since the last start.
        m_remaining = qMax<qint64>(0, m_remaining - m_leg.elapsed());
        m_arrival.stop();
    } else {
        m_leg.start();
        m_arrival.start(int(m_remaining));
    }
}

void StandinNavigation::setMode(const DriveMode &mode)
{
    m_calls.record(QStringLiteral("setMode"), {int(mode)});
    m_mode = mode;
    emit modeChanged(mode);
}

void StandinNavigation::arrive()
{
    // A late timeout with no drive under way reports nothing.
    if (!isDriving())
        return;
    // The target is cleared before the report, so slots on statusChanged see isDriving() false.
    const int point = std::exchange(m_target, -1);
    report(MovementStatus::FINISH, point);
}

void StandinNavigation::report(MovementStatus status, int point)
{
    m_calls.record(QStringLiteral("status"), {int(status), point});
    emit statusChanged(status);
}
