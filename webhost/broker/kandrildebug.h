#pragma once

#include "kandril_export.h"
#include <qtvelkaron/boundedforlog.h>

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <limits>

namespace kandril {
class Message;
}

// The logging category "kandril" of the web-application host and its topic handlers.
KANDRIL_EXPORT const QLoggingCategory &kandril_debug();

namespace kandril {

// A JSON object as Qt's debug stream writes one ("QJsonObject({...})"), of a bounded copy of
// it (velkaron::boundedForLog): pages send whole files as data URLs, and a log line should
// neither carry them nor cost what they do. The page's line breaks and other hidden
// characters in it are JSON escapes (velkaron::escapedFormForLog). In at most `room` UTF-16
// units: a form that does not fit, which only a copy of many escapes and deep nesting makes,
// keeps its first units (an escape never split) before the length of the copy's JSON,
// "QJsonObject({... (70211 characters))".
KANDRIL_EXPORT QString jsonLogText(
    const QJsonObject &json, int room = std::numeric_limits<int>::max());

// A text the page logs as its own ("system.log", the bridge's log calls) as the debug stream
// quotes it, escaped for the log, in at most `room` UTF-16 units, quotes included: the whole
// text when that fits, otherwise as many of its first characters as fit (an escape never
// split) before its length, "\"first characters... (5242880 characters)\"", counted in UTF-16
// units as a page's length is. The default room is what the logger keeps of a message, so
// that the logger writes the text's line whole, its length always on it. What it costs does
// not grow with the text.
KANDRIL_EXPORT QString pageLogText(const QString &text, int room = velkaron::logMessageLength);

// The message's JSON form (Message::toJson) as jsonLogText() writes it, built from a bounded
// copy of its attributes; its "type" and "id" are always there. The broker's line for each
// message it publishes.
KANDRIL_EXPORT QString messageLogText(const Message &message);

// The line a topic handler logs for each message it receives: its class name, a blank and
// messageLogText(). Used inside qCDebug, so that it is built only when the line is written
// and the line names the handler's own source:
//     qCDebug(kandril_debug).noquote() << kandril::handlerLogLine("LanguageHandler", message);
KANDRIL_EXPORT QString handlerLogLine(const char *className, const Message &message);

} // namespace kandril
