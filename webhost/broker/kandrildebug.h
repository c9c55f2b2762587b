#pragma once

#include "kandril_export.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

namespace kandril {
class Message;
}

// The logging category "kandril" of the web-application host and its topic handlers.
KANDRIL_EXPORT const QLoggingCategory &kandril_debug();

namespace kandril {

// A JSON object as Qt's debug stream writes one ("QJsonObject({...})"), of a bounded copy of
// it (velkaron::boundedForLog): pages send whole files as data URLs, and a log line should
// neither carry them nor cost what they do. The page's line breaks and other hidden
// characters in it are JSON escapes (velkaron::escapedFormForLog).
KANDRIL_EXPORT QString jsonLogText(const QJsonObject &json);

// A text the page logs as its own ("system.log", the bridge's log calls) as the debug stream
// quotes it, escaped for the log: its first 65 536 characters, what the logger keeps of a
// message, and its length beyond them, so that what a page logs within the logger's bound
// is all in the line, and a longer text costs no more.
KANDRIL_EXPORT QString pageLogText(const QString &text);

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
