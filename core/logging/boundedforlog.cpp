#include "boundedforlog.h"
#include "velkaronhelpers.h"

#include <QByteArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using velkaron::logStringLength;
using velkaron::logValueLength;

bool isContainer(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonDocument:
        return true;
    case QMetaType::QJsonValue:
        return value.toJsonValue().isArray() || value.toJsonValue().isObject();
    default:
        return false;
    }
}

bool isContainer(const QJsonValue &value)
{
    return value.isArray() || value.isObject();
}

// The characters of a number as JSON writes it: a whole number within 64 bits by its digits,
// any other by its shortest form, one that is not finite as null.
int numberLength(double number)
{
    if (!std::isfinite(number))
        return 4;
    const double magnitude = std::abs(number);
    if (magnitude == std::floor(magnitude) && magnitude < 18446744073709551616.0)
        return QByteArray::number(quint64(magnitude)).size() + (number < 0 ? 1 : 0);
    return QByteArray::number(number, 'g', QLocale::FloatingPointShortest).size();
}

// One bounded copy of a value: every entry and every character it keeps counts against the
// value's bound, and it stops taking entries once that is spent.
class LogCopy
{
public:
    explicit LogCopy(int stringLength = logStringLength)
        : m_stringLength(stringLength)
    { }

    QString bounded(const QString &text);
    QByteArray bounded(const QByteArray &bytes);
    QVariant bounded(const QVariant &value);
    QJsonValue bounded(const QJsonValue &value);

    template<class List> List list(const List &entries);
    template<class Map> Map map(const Map &entries);

private:
    bool hasRoom() const { return m_left > 0; }
    int m_stringLength;
    int m_left = logValueLength;
};

QString LogCopy::bounded(const QString &text)
{
    if (text.size() <= m_stringLength) {
        m_left -= text.size();
        return text;
    }
    int end = m_stringLength;
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    m_left -= end;
    return text.left(end) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QByteArray LogCopy::bounded(const QByteArray &bytes)
{
    if (bytes.size() <= logStringLength) {
        m_left -= bytes.size();
        return bytes;
    }
    int end = logStringLength;
    // Not inside a UTF-8 sequence: the text form of the bytes is their UTF-8.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    m_left -= end;
    return bytes.left(end) + "... (" + QByteArray::number(bytes.size()) + " bytes)";
}

QVariant LogCopy::bounded(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
        return bounded(value.toString());
    case QMetaType::QByteArray:
        return bounded(value.toByteArray());
    case QMetaType::QStringList:
        return list(value.toStringList());
    case QMetaType::QVariantList:
        return list(value.toList());
    case QMetaType::QVariantMap:
        return map(value.toMap());
    case QMetaType::QVariantHash:
        return map(value.toHash());
    case QMetaType::QJsonValue:
        return bounded(value.toJsonValue());
    case QMetaType::QJsonArray:
        return list(value.toJsonArray());
    case QMetaType::QJsonObject:
        return map(value.toJsonObject());
    case QMetaType::QJsonDocument: {
        const QJsonDocument document = value.toJsonDocument();
        if (document.isArray())
            return QJsonDocument(list(document.array()));
        if (document.isObject())
            return QJsonDocument(map(document.object()));
        return value;
    }
    default:
        // A number's characters count as a text's: a list of long numbers is a long text.
        if (velkaron::isNumber(value))
            m_left -= numberLength(value.toDouble());
        return value;
    }
}

QJsonValue LogCopy::bounded(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return bounded(value.toString());
    case QJsonValue::Array:
        return list(value.toArray());
    case QJsonValue::Object:
        return map(value.toObject());
    case QJsonValue::Double:
        m_left -= numberLength(value.toDouble());
        return value;
    default:
        return value;
    }
}

template<class List> List LogCopy::list(const List &entries)
{
    List copy;
    int at = 0;
    for (; at < entries.size() && hasRoom(); ++at) {
        --m_left;
        copy.append(bounded(entries.at(at)));
    }
    if (at < entries.size())
        copy.append(QStringLiteral("... (%1 entries)").arg(entries.size()));
    return copy;
}

template<class Map> Map LogCopy::map(const Map &entries)
{
    // Those that hold no list or map first, so that a large one does not crowd out the short
    // ones; no more of them looked at than could be kept, as each takes one of the bound.
    std::vector<typename Map::const_iterator> looked;
    auto entry = entries.constBegin();
    for (int n = 0; entry != entries.constEnd() && n < m_left; ++entry, ++n)
        looked.push_back(entry);
    std::stable_partition(looked.begin(), looked.end(),
        [](const typename Map::const_iterator &at) { return !isContainer(at.value()); });
    Map copy;
    int taken = 0;
    for (const typename Map::const_iterator &at : looked) {
        if (!hasRoom())
            break;
        --m_left;
        const QString key = bounded(at.key());
        copy.insert(key, bounded(at.value()));
        ++taken;
    }
    if (taken < entries.size())
        copy.insert(QStringLiteral("..."), QStringLiteral("(%1 entries)").arg(entries.size()));
    return copy;
}

} // namespace

QString velkaron::boundedForLog(const QString &text)
{
    return LogCopy().bounded(text);
}

QString velkaron::boundedForLog(const QString &text, int length)
{
    return LogCopy(length).bounded(text);
}

QStringList velkaron::boundedForLog(const QStringList &list)
{
    return LogCopy().list(list);
}

QVariant velkaron::boundedForLog(const QVariant &value)
{
    return LogCopy().bounded(value);
}

QVariantList velkaron::boundedForLog(const QVariantList &list)
{
    return LogCopy().list(list);
}

QVariantMap velkaron::boundedForLog(const QVariantMap &map)
{
    return LogCopy().map(map);
}

QJsonValue velkaron::boundedForLog(const QJsonValue &value)
{
    return LogCopy().bounded(value);
}

QJsonArray velkaron::boundedForLog(const QJsonArray &array)
{
    return LogCopy().list(array);
}

QJsonObject velkaron::boundedForLog(const QJsonObject &object)
{
    return LogCopy().map(object);
}
