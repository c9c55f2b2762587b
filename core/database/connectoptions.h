#pragma once

// Not part of the library's API.

#include <QMap>
#include <QString>

namespace velkaron::database {

/*
 * The entries of a libpq connection text as QSqlDatabase::setConnectOptions takes it, read as
 * libpq reads what Qt's driver hands it: Qt turns every ";" into a blank, and libpq takes
 * "key = value" entries apart by blanks, a value quoted with ' or bare, "\" escaping in both.
 * Each key with its value, quotes and escapes taken out; of a key given twice, the later
 * value, as libpq takes it. A key left without a value at the end of the text ("port=") has
 * an empty one; before another entry it takes that entry for its value, as libpq does.
 */
QMap<QString, QString> connectOptionValues(const QString &options);

/*
 * The options followed by more entries ("key=value", apart by ";"), which change nothing of
 * what libpq reads of the options: a value left empty at their end stays empty (written as
 * ''), rather than taking the first entry for its value.
 */
QString appendConnectOptions(const QString &options, const QString &entries);

} // namespace velkaron::database
