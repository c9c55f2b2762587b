#pragma once

#include "boundedforlog.h"
#include "velkaron_export.h"

#include <QDebug>
#include <QString>
#include <QStringView>

#include <limits>

namespace velkaron {

/*
 * Outside text (a page's, a replica's, recognised speech) as an unquoted log message may
 * carry it: every character that is not printable, and the line and paragraph separators, as
 * "\uXXXX" ("\n", "\r" and "\t" for those three), and a backslash doubled, so that the text
 * can neither start a log line of its own nor be mistaken for an escape. Printable text,
 * Cyrillic included, is kept as it is.
 */
VELKARON_EXPORT QString escapedForLog(const QString &text);

/*
 * Text already in an escaped form in which every backslash starts an escape (JSON, the debug
 * stream's quoted strings) with outside text in it, made fit for a log line: the characters
 * escapedForLog() escapes become "\uXXXX" (a pair of them for a character beyond U+FFFF, as
 * JSON writes one) and backslashes stay as they are, so that JSON stays the same JSON.
 *
 * At most maxSize UTF-16 units of it, never splitting a surrogate pair, an escape it adds or
 * one of the form's ("\uXXXX", "\UXXXXXXXX", or a backslash and the character after it);
 * *taken, when given, is set to the units of the form it holds.
 */
VELKARON_EXPORT QString escapedFormForLog(
    QStringView form, int maxSize = std::numeric_limits<int>::max(), int *taken = nullptr);

/*
 * A log message as the logger writes every message, whoever logs it: line breaks, tabs and the
 * other control characters (C0, DEL, C1) and the line and paragraph separators in
 * escapedForLog()'s forms, so that no message can end its line or start another; everything
 * else as it is, backslashes included. A text without those characters stays the same, and
 * so does whatever escapedForLog() and escapedFormForLog() made, which holds none of them.
 *
 * At most maxSize UTF-16 units of it, an escape or a surrogate pair never split; *taken, when
 * given, is set to the units of text it holds.
 */
VELKARON_EXPORT QString escapedMessageForLog(
    QStringView text, int maxSize = std::numeric_limits<int>::max(), int *taken = nullptr);

// Whether escapedMessageForLog() escapes the UTF-16 unit.
inline bool escapedInLogMessage(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7f && unit < 0xa0) || unit == 0x2028 || unit == 0x2029;
}

// A value with outside text in it as the debug stream writes it (strings quoted, with the
// stream's escapes), fit for a log line: bounded first (boundedForLog()), so that a line's
// cost does not grow with the value, then through escapedFormForLog().
template<typename T> QString debugFormForLog(const T &value)
{
    QString form;
    QDebug(&form).nospace() << boundedForLog(value);
    return escapedFormForLog(form);
}

} // namespace velkaron
