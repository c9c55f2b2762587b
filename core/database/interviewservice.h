#pragma once

#include "iinterviewservice.h"
#include "velkaron_export.h"

#include <QLoggingCategory>

#include <memory>

// Messages of the interview store: a debug trace of every statement it executes, a warning
// for every statement that fails.
VELKARON_EXPORT const QLoggingCategory &interviewservice();

class InterviewServicePrivate;

/*
 * The interview answers of visitors, in the robot database: each answer is one row of
 * "questionary" tied to the visitor's record, and gets a row in "dbreplication" holding the
 * command that copies it to the central server (stored here, executed elsewhere).
 *
 * The store works on its own clone of Qt's default connection, named "InterviewService",
 * which it keeps open for its whole life and uses only on the thread that constructed it.
 * It copies the robot's, the owner's and the default visitor's uuids when it is constructed,
 * so it must be constructed after the default connection is configured and after
 * RobotInfo::init() and DatabaseDefaults::init(). Only one store is meant to exist: a second
 * one takes the connection name over and the first one's statements then fail.
 *
 * The connection carries the bounds of connectionbounds.h, and the statements of a call that
 * the server leaves unanswered are cut off velkaron::database::statementDeadlineMs after the
 * call began. The server's names are looked up afresh whenever the connection is opened: once
 * any of them has addresses (found by an earlier look-up, listed in the hosts file or just
 * answered) the others are waited for velkaron::database::nameLookUpMs more at most, and a
 * name whose fresh look-up has not answered takes the addresses found before; with none had
 * yet the names are waited for until velkaron::database::firstLookUpDeadlineMs after the call
 * (or the construction) began. A connection found closed (the server restarted, or a
 * statement was cut off) is opened again, once per call, and the statement run once more, all
 * within velkaron::database::callDeadlineMs of the call's start: a server or a name server
 * that is gone, hung or slow costs a call at most that (a server name of several addresses
 * adds the connect time-out for each further one). While the server is down, a call fails as
 * soon as the new connection is refused or its set-up times out.
 *
 * Failed statements are logged as warnings (the statement with its values and the reason)
 * and swallowed. Answers of a face without a visitor record of this robot are stored against
 * the default visitor and are never listed. An answer is stored without NUL characters and
 * with broken UTF-16 replaced by U+FFFD, which a warning tells.
 */
class VELKARON_EXPORT InterviewService : public IInterviewService
{
    Q_OBJECT

public:
    explicit InterviewService(QObject *parent = nullptr);
    ~InterviewService() override;

    // True when the answer was stored: its row and its replication row are stored together
    // or not at all. A null item, or one whose question is not an interview question, stores
    // nothing.
    bool insertAnswer(const InterviewItemPtr &item) override;
    /*
     * The answers of the user's visitor record, newest first; with `distinct` only the newest
     * answer to each question, ordered by question. Only faces of the general or the
     * temporary base have records. The window starts at `from`, or now when `from` lies in
     * the future, and ends at `to`, or now when `to` is not after the start; an invalid
     * `from` gives an empty list.
     */
    QVector<InterviewItemPtr> getPrevious(const UserData &user, const QDateTime &from,
        const QDateTime &to, const bool &distinct) override;

protected:
    InterviewService(InterviewServicePrivate &dd, QObject *parent);

    std::unique_ptr<InterviewServicePrivate> d_ptr;

private:
    Q_DISABLE_COPY(InterviewService)
    Q_DECLARE_PRIVATE(InterviewService)
};
