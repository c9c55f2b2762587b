/*
 * Converts between QVariant and QJsonValue for the page protocol, recursing over lists, maps and
 * hashes in both directions. Outgoing leaves are matched by metatype, and anything without its own
 * case is written as text. Incoming leaves are matched by JSON type, and null or undefined read
 * back as an empty QVariant.
 */
#include "pagejson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

namespace {

QJsonArray fromVariantList(const QVariantList &list)
{
    QJsonArray array;
    for (const QVariant &value : list)
        array.append(kandril::pagejson::fromVariant(value));
    return array;
}

QJsonValue fromText(const QString &text)
{
    // Empty text becomes null. An empty QUrl, for instance, reaches the page as null instead of
    // "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QJsonValue kandril::pagejson::fromVariant(const QVariant &value)
{
    // Dispatches on userType() so that containers are walked here and not by
    // QJsonValue::fromVariant.
    switch (value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
        return QJsonValue::fromVariant(value);
    // Lists and maps recurse through fromVariant, so a QUuid nested inside a map is still written
    // braced.
    case QMetaType::QVariantList:
        return fromVariantList(value.toList());
    case QMetaType::QVariantMap:
        return fromVariantMap(value.toMap());
    // A hash has no helper of its own. Its members end up in QJsonObject's key order, just like a
    // map's.
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QJsonObject object;
        for (auto entry = hash.constBegin(); entry != hash.constEnd(); ++entry)
            object.insert(entry.key(), fromVariant(entry.value()));
        return object;
    }
    case QMetaType::QUuid:
        return fromText(value.toUuid().toString());
    case QMetaType::QUrl:
        return fromText(value.toUrl().toString());
    default:
        // Any other type is written as its QVariant::toString() text. A type with no text
        // conversion gives an empty string, and so null.
        return fromText(value.toString());
    }
}

QJsonObject kandril::pagejson::fromVariantMap(const QVariantMap &map)
{
    QJsonObject object;
    for (auto entry = map.constBegin(); entry != map.constEnd(); ++entry)
        object.insert(entry.key(), fromVariant(entry.value()));
    return object;
}

QVariant kandril::pagejson::toVariant(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // Every number comes back as a double: the page's 3 reads as 3.0, so callers convert whole
        // numbers themselves.
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue &item : array)
            list.append(toVariant(item));
        return list;
    }
    case QJsonValue::Object:
        return toVariantMap(value.toObject());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined fall through to an invalid QVariant.
    return QVariant();
}

QVariantMap kandril::pagejson::toVariantMap(const QJsonObject &object)
{
    QVariantMap map;
    for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry)
        map.insert(entry.key(), toVariant(entry.value()));
    return map;
}
