#pragma once

#include "velkaron_export.h"

#include <QString>

/*
 * Bounds of the robot's database connections, so that a server that is gone or hung costs
 * its caller a bounded wait rather than one as long as the outage: the whole connection
 * set-up, the server's own limit on one statement, TCP keep-alives on idle connections, and
 * the interview store's limits on its calls, which hold for statements the server does not
 * end itself (a server whose processes are stopped answers nothing, keep-alives included,
 * since the kernel still answers for it).
 */
namespace velkaron::database {

constexpr int connectTimeoutSeconds = 3;
// The interview store waits this long for its server's name to be looked up, before a
// connection is set up; a silent name server would hold it for tens of seconds.
constexpr int nameLookUpMs = 2000;
// Look-ups the name server leaves unanswered go on past that wait. At most this many run at
// once in the process; a name already being looked up is not looked up again, its look-up is
// waited for.
constexpr int maxNameLookUps = 4;
constexpr int statementTimeoutMs = 4000;
// The interview store cuts off the statements of a call this long after the call began...
constexpr int statementDeadlineMs = statementTimeoutMs + 2000;
// ...and, on a connection it opened again within the call (which takes at most the name
// look-up and the connect time-out for each address of the server), this long: the whole call
// ends by then.
constexpr int callDeadlineMs = statementDeadlineMs + nameLookUpMs + connectTimeoutSeconds * 1000;

/*
 * QSqlDatabase::setConnectOptions text for a PostgreSQL connection: the given options (the
 * host's), after the bounds it does not set itself. A host that passes its own "options"
 * passes its server settings there and no statement_timeout is added.
 */
VELKARON_EXPORT QString boundedConnectOptions(const QString &options = QString());

} // namespace velkaron::database
