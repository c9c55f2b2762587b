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
// The interview store looks its server's names up afresh whenever it opens a connection. The
// last addresses found for each name are kept (also those of a look-up that ended after its
// callers stopped waiting). Once any entry of the host list has addresses (kept ones, those of
// the hosts file or of an answer; a numeric address or a socket folder from the start), the
// look-ups still running are waited for this long more at most, never past the set-up's own
// wait for names (below), and the connection goes on with the addresses it has, so that a slow
// or silent name server costs a known server, or a standby whose name is down, nothing more.
constexpr int nameLookUpMs = 2000;
// A look-up the name servers leave unanswered goes on past its callers' wait, for as long as
// the resolver's own time-outs. At most this many look-ups of names that need a name server
// run at once in the process, not counting those of the set-up that asks; a name already being
// looked up is not looked up again, its look-up is waited for.
constexpr int maxNameLookUps = 4;
constexpr int statementTimeoutMs = 4000;
// The interview store cuts off the statements of a call this long after the call began...
constexpr int statementDeadlineMs = statementTimeoutMs + 2000;
// ...and, on a connection it opened again within the call (which takes the name look-up, then at
// most the connect time-out for each address of the server), this long: the whole call ends by
// then.
constexpr int callDeadlineMs = statementDeadlineMs + nameLookUpMs + connectTimeoutSeconds * 1000;
// A name whose addresses are not known yet is waited for until this long after the call began
// (after the store's construction began, for its first connection): all the call's bound
// leaves once the connect time-out is kept free. A resolver that waits its 5 s for a first name
// server that is down is thus waited for.
constexpr int firstLookUpDeadlineMs = callDeadlineMs - connectTimeoutSeconds * 1000;

/*
 * QSqlDatabase::setConnectOptions text for a PostgreSQL connection: the given options (the
 * host's), after the bounds it does not set itself. A host that passes its own "options"
 * passes its server settings there and no statement_timeout is added.
 */
VELKARON_EXPORT QString boundedConnectOptions(const QString &options = QString());

} // namespace velkaron::database
