#pragma once

#include "gender.h"
#include "velkaron_export.h"

#include <QAtomicPointer>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>

class QSqlDatabase;
class RobotInfoPrivate;

/*
 * This robot's own row of the robot database's table "robot", found by the computer's host
 * name ("uname -n") and read once at start. The host calls init() with its open connection;
 * from then on any library reads the record through the static accessors, from any thread.
 * Before init(), and when no row matches, they give null uuids, an empty name, no gender,
 * an invalid creation time, false and an age of 0.
 */
class VELKARON_EXPORT RobotInfo
{
public:
    // Reads the row whose "robotid" is robotId; a closed connection, a failing statement or
    // a missing row leaves starting values.
    RobotInfo(const QSqlDatabase &db, const QString &robotId);
    virtual ~RobotInfo();

    // Reads the row of this computer and publishes the record. A later call reads again but
    // keeps the record published first, even one read from a closed connection.
    static void init(const QSqlDatabase &db);
    static RobotInfo *getInstance();

    static QUuid uuidRobot();
    static QUuid uuidOwner();
    static QString name();
    // No column holds it: always Gender::Unknown.
    static Gender gender();
    static QDateTime dateOfCreation();
    static bool active();
    // Calendar days from the creation date to today, divided by 365.25.
    static double age();

protected:
    explicit RobotInfo(RobotInfoPrivate &dd);

    std::unique_ptr<RobotInfoPrivate> d_ptr;

private:
    Q_DISABLE_COPY(RobotInfo)
    Q_DECLARE_PRIVATE(RobotInfo)

    // The published record's fields, or the starting values before init().
    static const RobotInfoPrivate &published();

    static QAtomicPointer<RobotInfo> instance;
};
