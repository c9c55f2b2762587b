#pragma once

// Not part of the library's API.

#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>

namespace velkaron::database {

struct LookedUpName
{
    // Numeric addresses, in the resolver's order; empty when the look-up failed.
    QStringList addresses;
    // Why it failed.
    QString error;
};

/*
 * The addresses of server names as libpq would look them up (any address family, stream
 * sockets), the names looked up at once and waited for `wait` at most. A look-up runs on a
 * thread of its own, which a name server that never answers holds for as long as the
 * resolver's own time-outs: a caller that stops waiting leaves it running, and a later
 * caller asking for the same name waits for that look-up rather than starting another. At
 * most maxNameLookUps (connectionbounds.h) run at once; a name beyond them fails at once.
 */
QVector<LookedUpName> lookUpNames(const QStringList &names, std::chrono::milliseconds wait);

} // namespace velkaron::database
