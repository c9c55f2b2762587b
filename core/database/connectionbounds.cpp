#include "connectionbounds.h"

#include <QSet>
#include <QStringList>

namespace {

// The keys of a libpq connection text: "key = value" entries apart by blanks or ";" (which
// Qt's driver turns into blanks), a value quoted with ' or bare, "\" escaping in both.
QSet<QString> connectionKeys(const QString &options)
{
    QSet<QString> keys;
    const auto separator = [](QChar c) { return c.isSpace() || c == QLatin1Char(';'); };
    const int size = options.size();
    int at = 0;
    while (at < size) {
        while (at < size && separator(options.at(at)))
            ++at;
        const int keyStart = at;
        while (at < size && options.at(at) != QLatin1Char('=') && !separator(options.at(at)))
            ++at;
        const QString key = options.mid(keyStart, at - keyStart);
        while (at < size && options.at(at).isSpace())
            ++at;
        if (at >= size || options.at(at) != QLatin1Char('='))
            continue;
        ++at;
        while (at < size && options.at(at).isSpace())
            ++at;
        const bool quoted = at < size && options.at(at) == QLatin1Char('\'');
        if (quoted)
            ++at;
        while (at < size) {
            const QChar c = options.at(at);
            if (c == QLatin1Char('\\')) {
                at += 2;
                continue;
            }
            ++at;
            if (quoted ? c == QLatin1Char('\'') : separator(c))
                break;
        }
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

} // namespace

namespace velkaron::database {

QString boundedConnectOptions(const QString &options)
{
    const QList<QPair<QString, QString>> bounds {
        {QStringLiteral("connect_timeout"), QString::number(connectTimeoutSeconds)},
        {QStringLiteral("keepalives"), QStringLiteral("1")},
        {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("2")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("options"),
            QStringLiteral("'-c statement_timeout=%1'").arg(statementTimeoutMs)},
    };
    const QSet<QString> given = connectionKeys(options);
    QStringList entries;
    for (const auto &bound : bounds) {
        if (!given.contains(bound.first))
            entries << bound.first + QLatin1Char('=') + bound.second;
    }
    if (!options.trimmed().isEmpty())
        entries << options;
    return entries.join(QLatin1Char(';'));
}

} // namespace velkaron::database
