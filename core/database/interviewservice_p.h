#pragma once

// Private implementation of InterviewService; not part of the library's API.

#include "interviewservice.h"
#include "replica.h"
#include "statementdeadline.h"

#include <QSqlDatabase>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <initializer_list>

class QSqlQuery;

class InterviewServicePrivate
{
public:
    struct Binding
    {
        const char *placeholder;
        QVariant value;
    };

    // Clones and opens the default connection and copies the robot records' uuids.
    InterviewServicePrivate();
    // Closes the connection and gives its name up, unless a later store has taken it over.
    virtual ~InterviewServicePrivate();

    // The visitor record of a face of this robot, or the default visitor.
    QUuid visitor(const qint64 &faceId);
    // The interview question with this key, filled from its row when the row is a relevant
    // interview question of this robot; never null.
    ReplicaPtr replica(const QUuid &key);

    // Starts an operation of the store: its statements' deadlines count from now, and a
    // closed connection may be opened again, once.
    void beginOperation();
    /*
     * Runs a statement on `query`: prepares it, binds the values by placeholder name and
     * executes it, cut off at the operation's deadline (statementDeadlineMs after it began,
     * callDeadlineMs once the connection has been opened again within it); a statement that
     * would start after the deadline fails at once. When the connection is found closed (the
     * server restarted, stopped or hung past the deadline) it is opened again, once per
     * operation, and the statement runs once more. A failure is logged as a warning: the
     * signature, the statement with its values and the reason; a success is traced at debug
     * level.
     */
    bool execute(QSqlQuery *query, const char *signature, const QString &statement,
        std::initializer_list<Binding> bindings);

    QSqlDatabase db;
    QUuid robot;
    QUuid owner;
    QUuid defaultVisitor;
    StatementDeadline deadline;
    std::chrono::steady_clock::time_point operationStart;
    bool mayReopen = true;
    // Why the connection could not be opened the last time.
    QString openFailure;
    InterviewService *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(InterviewService)

private:
    // One run of the statement; false with the reason when it fails.
    bool run(QSqlQuery *query, const QString &statement, std::initializer_list<Binding> bindings,
        QString *reason);
    // Opens the closed connection again when the operation still may; false with the reason.
    // `lost` says how it was found closed, for the log.
    bool reopen(const QString &lost, QString *failure);
};
