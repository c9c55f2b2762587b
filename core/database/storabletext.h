#pragma once

// Not part of the library's API.

#include <QString>

namespace velkaron::database {

// A text as the database can keep it, and what had to change for that.
struct StorableText
{
    QString text;
    int removedNuls = 0;
    int replacedUnits = 0;

    bool changed() const { return removedNuls > 0 || replacedUnits > 0; }
};

/*
 * The text without its NUL characters, which a PostgreSQL text cannot hold (and which end
 * the statement text early where a driver puts the values into it), and with every UTF-16
 * unit that is no part of a whole surrogate pair replaced by U+FFFD, which UTF-8 can carry.
 */
StorableText storableText(const QString &text);

} // namespace velkaron::database
