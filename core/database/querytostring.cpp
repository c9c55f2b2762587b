/*
 * Rebuilds a statement for log lines in one pass, character by character, putting each bound
 * placeholder's value text in its place. Text between quotes, and the second colon of a cast, is
 * copied as it stands.
 */
#include "querytostring.h"

#include <QMap>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

namespace velkaron::database {

QString queryToString(const QSqlQuery &query)
{
    return queryToString(query.lastQuery(), query.boundValues());
}

QString queryToString(const QString &statement, const QMap<QString, QVariant> &values)
{
    if (values.isEmpty())
        return statement;

    QString result;
    result.reserve(statement.size());
    const int size = statement.size();
    QChar quote;
    for (int at = 0; at < size;) {
        const QChar c = statement.at(at);
        // Quoted texts and "::" casts hold no placeholders.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(':') && (at == 0 || statement.at(at - 1) != QLatin1Char(':'))
            && at + 1 < size && isNameCharacter(statement.at(at + 1))) {
            int end = at + 2;
            while (end < size && isNameCharacter(statement.at(end)))
                ++end;
            // The key keeps its leading colon, so ":id" in "id=:id)" is looked up as ":id"; the
            // name ends at the first non-name character.
            const QString name = statement.mid(at, end - at);
            const auto value = values.constFind(name);
            // An unbound placeholder is copied as written.
            result += value == values.constEnd() ? name : value->toString();
            at = end;
            continue;
        }
        result += c;
        ++at;
    }
    return result;
}

} // namespace velkaron::database
