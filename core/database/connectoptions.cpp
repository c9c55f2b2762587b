/*
 * Parses a libpq connection text as libpq reads it once Qt's driver has turned each ";" into a
 * blank. Both the key/value map and the appending helper are built on this one parse.
 */
#include "connectoptions.h"

#include <QList>

namespace velkaron::database {

namespace {

struct ConnectOption
{
    QString key;
    QString value;
    // Bare and empty: the text ended right after its "=" and the blanks behind it.
    bool open = false;
};

// libpq's reading of the text Qt's driver makes of the options.
QList<ConnectOption> connectOptionEntries(const QString &options)
{
    QList<ConnectOption> entries;
    // Qt's driver turns every ";" into a blank, also inside quotes and after a "\".
    const auto asRead = [](QChar c) { return c == QLatin1Char(';') ? QChar(QLatin1Char(' ')) : c; };
    const auto blank = [&asRead](QChar c) { return asRead(c).isSpace(); };
    const int size = options.size();
    int at = 0;
    while (at < size) {
        while (at < size && blank(options.at(at)))
            ++at;
        const int keyStart = at;
        while (at < size && options.at(at) != QLatin1Char('=') && !blank(options.at(at)))
            ++at;
        ConnectOption entry;
        entry.key = options.mid(keyStart, at - keyStart);
        while (at < size && blank(options.at(at)))
            ++at;
        // A key with no "=" is dropped, and the scan restarts at the character found. In "a b=1",
        // "a" is skipped and "b" is read.
        if (at >= size || options.at(at) != QLatin1Char('='))
            continue;
        ++at;
        while (at < size && blank(options.at(at)))
            ++at;
        const bool quoted = at < size && options.at(at) == QLatin1Char('\'');
        if (quoted)
            ++at;
        // Only an unquoted value with nothing after its "=" and blanks is open. "port=" is open
        // and empty, while in "port= host=x" port takes "host=x".
        entry.open = !quoted && at >= size;
        while (at < size) {
            const QChar c = options.at(at);
            // A backslash keeps the next character literally, quotes and blanks included. A lone
            // backslash at the very end is dropped.
            if (c == QLatin1Char('\\')) {
                if (at + 1 < size)
                    entry.value += asRead(options.at(at + 1));
                at += 2;
                continue;
            }
            ++at;
            // The closing quote or ending blank is consumed but not kept, and an unclosed quote
            // runs to the end of the text.
            if (quoted ? c == QLatin1Char('\'') : blank(c))
                break;
            entry.value += asRead(c);
        }
        // An empty key, as in "=x", still consumes its value but is not listed.
        if (!entry.key.isEmpty())
            entries.append(entry);
    }
    return entries;
}

} // namespace

QMap<QString, QString> connectOptionValues(const QString &options)
{
    QMap<QString, QString> values;
    // QMap::insert replaces an existing key, so the later of a repeated key wins.
    for (const ConnectOption &entry : connectOptionEntries(options))
        values.insert(entry.key, entry.value);
    return values;
}

QString appendConnectOptions(const QString &options, const QString &entries)
{
    const QList<ConnectOption> given = connectOptionEntries(options);
    QString text = options;
    // Without the quotes, "port=" followed by ";a=1" reads as "port= a=1", so port would take
    // "a=1" as its value.
    if (!given.isEmpty() && given.last().open)
        text += QStringLiteral("''");
    if (!text.trimmed().isEmpty() && !text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    return text + entries;
}

} // namespace velkaron::database
