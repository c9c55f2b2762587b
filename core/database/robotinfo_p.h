#pragma once

// Private implementation of RobotInfo; not part of the library's API.

#include "robotinfo.h"

class RobotInfoPrivate
{
public:
    RobotInfoPrivate() = default;
    // Reads "select * from robot where robotid=:id" from an open connection.
    RobotInfoPrivate(const QSqlDatabase &db, const QString &robotId);
    virtual ~RobotInfoPrivate() = default;

    QUuid uuidRobot;
    QUuid uuidOwner;
    QString name;
    Gender gender = Gender::Unknown;
    QDateTime dateOfCreation;
    bool active = false;
    RobotInfo *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(RobotInfo)
};
