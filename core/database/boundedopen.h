#pragma once

// Not part of the library's API.

#include <QString>

#include <chrono>

class QSqlDatabase;

namespace velkaron::database {

/*
 * Opens a PostgreSQL connection with the names of its servers looked up first (lookUpNames(),
 * namelookup.h), waiting for a name until `lookUpDue` at most: libpq would look a name up
 * itself, for as long as the name servers take, before its connect time-out begins. The
 * addresses go to libpq as "hostaddr" beside the names as "host", one entry for each address,
 * so that TLS still uses the names and the addresses are tried in turn, each within the
 * connect time-out; a failure names each name with its addresses before libpq's message, which
 * names the addresses only. Host entries that need no look-up (socket folders, numeric
 * addresses), and a connection given "hostaddr" by its options or by PGHOSTADDR, go to libpq as
 * they are; such an entry has its address from the start, so the names beside it get the short
 * wait only. The ports are read where libpq reads them (the options, else the driver's port,
 * else PGPORT); where they are a list, each entry gets the port of its host, and a name that
 * could not be looked up is left out with its port. A port list of another length than the
 * host list, and of more than one port, is refused before any look-up, for the reason libpq
 * gives, rather than cut to the entries left. False, with the reason, when the connection could
 * not be opened or no name could be looked up.
 */
bool openWithLookUpBound(
    QSqlDatabase &db, std::chrono::steady_clock::time_point lookUpDue, QString *failure);

} // namespace velkaron::database
