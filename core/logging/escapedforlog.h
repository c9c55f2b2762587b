#pragma once

#include "velkaron_export.h"

#include <QDebug>
#include <QString>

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
 */
VELKARON_EXPORT QString escapedFormForLog(const QString &form);

// A value with outside text in it as the debug stream writes it (strings quoted, with the
// stream's escapes), fit for a log line through escapedFormForLog().
template<typename T> QString debugFormForLog(const T &value)
{
    QString form;
    QDebug(&form).nospace() << value;
    return escapedFormForLog(form);
}

} // namespace velkaron
