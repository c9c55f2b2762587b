#pragma once

// Not part of the library's API.

#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>

namespace velkaron::database {

struct LookedUpName
{
    // Numeric addresses, in the resolver's order, each once; empty when none could be had.
    QStringList addresses;
    // True when the addresses are those an earlier look-up found: the fresh one did not
    // answer in time.
    bool earlier = false;
    // Why there are none.
    QString error;
};

/*
 * The addresses of server names as libpq would look them up (any address family, stream
 * sockets). Each name is looked up afresh, all at once, each on a thread of its own, which a
 * name server that never answers holds for as long as the resolver's own time-outs: a caller
 * that stops waiting leaves it running, and a later caller asking for the same name waits for
 * that look-up rather than starting another.
 *
 * The last addresses found for each name are kept, also those of a look-up that ended after
 * its callers stopped waiting; only an answer that the name has no address drops them, and
 * then they are not used. A name whose fresh look-up has not answered, or failed without an
 * answer from the name servers, goes with its kept addresses. The look-ups are waited for
 * until `due` at most; once any of the names has addresses (kept ones from the start, those
 * of the hosts file or of an answer from when they came), or from the start when
 * `othersHaveAddresses` (the caller has entries that need no look-up), the others are waited
 * for nameLookUpMs (connectionbounds.h) more at most, never past `due`, and the call goes on
 * with what it has.
 *
 * At most maxNameLookUps look-ups of names that need a name server run at once; those of the
 * names asked for here do not count. A name beyond them takes its kept addresses or fails at
 * once. A name the hosts file lists needs no name server and never waits for that cap.
 */
QVector<LookedUpName> lookUpNames(
    const QStringList &names, std::chrono::steady_clock::time_point due, bool othersHaveAddresses);

} // namespace velkaron::database
