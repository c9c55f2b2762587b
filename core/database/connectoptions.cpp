#include "connectoptions.h"

namespace velkaron::database {

QMap<QString, QString> connectOptionValues(const QString &options)
{
    QMap<QString, QString> values;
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
        QString value;
        while (at < size) {
            const QChar c = options.at(at);
            if (c == QLatin1Char('\\')) {
                if (at + 1 < size)
                    value += options.at(at + 1);
                at += 2;
                continue;
            }
            ++at;
            if (quoted ? c == QLatin1Char('\'') : separator(c))
                break;
            value += c;
        }
        if (!key.isEmpty())
            values.insert(key, value);
    }
    return values;
}

} // namespace velkaron::database
