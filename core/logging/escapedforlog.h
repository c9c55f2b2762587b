#pragma once

#include "velkaron_export.h"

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

} // namespace velkaron
