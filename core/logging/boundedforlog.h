#pragma once

#include "velkaron_export.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velkaron {

/*
 * Copies of outside values bounded for a log line, so that what a line costs does not grow
 * with the value (a page sends whole files as text):
 * - a string, value or key, of more than logStringLength characters (UTF-16 units) as its
 *   first characters and its length, "first characters... (5592430 characters)", a pair of
 *   surrogates never split; bytes alike, "... (5592430 bytes)";
 * - in the whole value at most about logValueLength characters of strings, keys and numbers
 *   (a number as JSON writes it, up to 24 characters), each entry of a list or map counted
 *   as one more: the entries past them are left out for one last entry that counts them all,
 *   "... (70000 entries)" (in a map, "..." with the value "(70000 entries)"). A list keeps
 *   its first entries; a map its entries that hold no list or map first, so that a large one
 *   does not crowd out the short ones.
 * Nesting, numbers, booleans and every other kind of value are kept, and so are the types: a
 * short value's copy equals the value, and a long one's debug and JSON forms read as its.
 * The copy looks at no more entries than the bound could take and no more characters than it
 * keeps, so its cost does not grow with the value either (but for the copy Qt makes of each
 * string it reads from JSON).
 */
constexpr int logStringLength = 1000;
constexpr int logValueLength = 8000;
// What the logger keeps of a message's text: for a text that is a log message of its own.
constexpr int logMessageLength = 64 * 1024;

VELKARON_EXPORT QString boundedForLog(const QString &text);
// A text bounded as above at its first length characters.
VELKARON_EXPORT QString boundedForLog(const QString &text, int length);
VELKARON_EXPORT QStringList boundedForLog(const QStringList &list);
VELKARON_EXPORT QVariant boundedForLog(const QVariant &value);
VELKARON_EXPORT QVariantList boundedForLog(const QVariantList &list);
VELKARON_EXPORT QVariantMap boundedForLog(const QVariantMap &map);
VELKARON_EXPORT QJsonValue boundedForLog(const QJsonValue &value);
VELKARON_EXPORT QJsonArray boundedForLog(const QJsonArray &array);
VELKARON_EXPORT QJsonObject boundedForLog(const QJsonObject &object);

// Any other value as it is.
template<typename T> const T &boundedForLog(const T &value)
{
    return value;
}

} // namespace velkaron
