/*
 * Builds the connect-option text for a PostgreSQL connection: default bounds first, leaving out
 * any whose key the given options already set, then the given options, all joined by ";".
 */
#include "connectionbounds.h"
#include "connectoptions.h"

#include <QStringList>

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
    const QMap<QString, QString> given = connectOptionValues(options);
    QStringList entries;
    for (const auto &bound : bounds) {
        // Keys are matched as libpq reads the given text, so the host's own value wins. For
        // example, "connect_timeout=10" gives the five other bounds followed by
        // "connect_timeout=10".
        if (!given.contains(bound.first))
            entries << bound.first + QLatin1Char('=') + bound.second;
    }
    // Blank options add nothing, so no trailing ";" is left behind the bounds.
    if (!options.trimmed().isEmpty())
        entries << options;
    return entries.join(QLatin1Char(';'));
}

} // namespace velkaron::database
