#pragma once

#include "velkaron_export.h"

#include <QMap>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace velkaron::database {

// The statement last prepared or executed on the query, with each bound placeholder
// (":name") replaced by its value's text; for log lines only, never to be executed. Values
// are not quoted or escaped. Whole placeholder names are replaced in one pass, the way the
// driver reads them: ":to" leaves ":topic" alone, and a value holding a placeholder name
// is not replaced again.
VELKARON_EXPORT QString queryToString(const QSqlQuery &query);
// The same for a statement and its values by placeholder name, whether or not a query could
// prepare it (a closed connection prepares nothing).
VELKARON_EXPORT QString queryToString(
    const QString &statement, const QMap<QString, QVariant> &values);

} // namespace velkaron::database
