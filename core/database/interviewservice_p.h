#pragma once

// Private implementation of InterviewService; not part of the library's API.

#include "interviewservice.h"
#include "replica.h"

#include <QSqlDatabase>
#include <QUuid>

class InterviewServicePrivate
{
public:
    // Clones and opens the default connection and copies the robot records' uuids.
    InterviewServicePrivate();
    // Closes the connection and gives its name up, unless a later store has taken it over.
    virtual ~InterviewServicePrivate();

    // The visitor record of a face of this robot, or the default visitor.
    QUuid visitor(const qint64 &faceId);
    // The interview question with this key, filled from its row when the row is a relevant
    // interview question of this robot; never null.
    ReplicaPtr replica(const QUuid &key);

    QSqlDatabase db;
    QUuid robot;
    QUuid owner;
    QUuid defaultVisitor;
    InterviewService *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(InterviewService)
};
