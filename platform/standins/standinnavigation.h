#pragma once

#include "standincalls.h"
#include <qtappframe/robotstates.h>

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

/*
 * The robot's navigation for tests and the stand-in host: a drive simulator on the points of
 * a map file. drivePoint reports START and, after the travel time, FINISH; the time does not
 * run while the drive is paused. A point the map does not have is reported as STOP at once,
 * and a new drive replaces the one under way. A mode change is reported back as it would be
 * by the robot (modeChanged); obstacles in front and battery states are reported when asked
 * to. Every request is recorded, and so is every status ("status" with the status and the
 * point), just before it is reported.
 */
class StandinNavigation : public QObject
{
    Q_OBJECT

public:
    explicit StandinNavigation(QObject *parent = nullptr);

    // The points are the numeric "id"s of the objects of the map's array "points"; none, and
    // false, when the file cannot be read.
    bool loadMap(const QString &path);
    // Milliseconds from the start of a drive to its arrival, pauses not counted.
    void setTravelTime(int milliseconds);

    DriveMode mode() const { return m_mode; }
    // A drive is under way, paused or not.
    bool isDriving() const { return m_target >= 0; }
    bool isPaused() const { return m_paused; }
    // The point of the drive under way; -1 when none.
    int target() const { return m_target; }

    void reportObstacle();
    void reportBattery(BatteryState state);

    StandinCalls &calls() const { return m_calls; }

public slots:
    void drivePoint(const unsigned short &id);
    void pause(const bool &state);
    void setMode(const DriveMode &mode);

signals:
    void statusChanged(MovementStatus status);
    void modeChanged(DriveMode mode);
    void obstacleFound();
    void batteryChanged(BatteryState state);

private:
    void arrive();
    void report(MovementStatus status, int point);

    mutable StandinCalls m_calls;
    QSet<int> m_points;
    int m_travelTime = 500;
    DriveMode m_mode = DriveMode::MANUAL;
    int m_target = -1;
    bool m_paused = false;
    // The travel time left at the last pause; the current leg runs since m_leg.
    qint64 m_remaining = 0;
    QElapsedTimer m_leg;
    QTimer m_arrival;
};
