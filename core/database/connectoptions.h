#pragma once

// Not part of the library's API.

#include <QMap>
#include <QString>

namespace velkaron::database {

/*
 * The entries of a libpq connection text as QSqlDatabase::setConnectOptions takes it: "key =
 * value" entries apart by blanks or ";" (which Qt's driver turns into blanks), a value quoted
 * with ' or bare, "\" escaping in both. Each key with its value, quotes and escapes taken
 * out; of a key given twice, the later value, as libpq takes it.
 */
QMap<QString, QString> connectOptionValues(const QString &options);

} // namespace velkaron::database
