#pragma once

#include "kandril_export.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>

/*
 * The JSON of the page protocol, both ways. Every page form goes through these functions,
 * not through QJsonValue::fromVariant and QJsonValue::toVariant, which in Qt 5.15 write a
 * QUuid without braces and an empty QUrl as "", and read JSON numbers as qlonglong.
 *
 * Towards the page: booleans, numbers and strings as Qt writes them; string lists, lists,
 * maps and hashes recursively; JSON values as they are; every other value as its
 * QVariant::toString() text (a QUuid braced in lower case, a QUrl in its default text), or
 * null when that text is empty; an invalid value gives null.
 *
 * From the page: a number gives a double, a string a QString, true and false a bool, an array
 * a QVariantList, an object a QVariantMap, and null an empty QVariant.
 */
namespace kandril::pagejson {

KANDRIL_EXPORT QJsonValue fromVariant(const QVariant &value);
KANDRIL_EXPORT QJsonObject fromVariantMap(const QVariantMap &map);
KANDRIL_EXPORT QVariant toVariant(const QJsonValue &value);
KANDRIL_EXPORT QVariantMap toVariantMap(const QJsonObject &object);

} // namespace kandril::pagejson
