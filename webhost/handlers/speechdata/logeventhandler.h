#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

namespace kandril {

/*
 * "system.log": writes the page's "message" on the "kandril" logging category at its
 * "level", "debug", "info", "warning" or "critical" in any case; any other level writes
 * nothing. The message is written as a quoted string with the debug stream's escapes and its
 * line separators escaped too (pageLogText()), so a page cannot forge log lines of its own.
 * A text whose quoted form passes what the logger keeps of a message (65 536 UTF-16 units) is
 * written as its first characters and its length within that bound: the line always names
 * the length, and its cost is bounded.
 * Nothing else is logged and nothing replied.
 */
class KANDRIL_EXPORT LogEventHandler : public MessageHandler
{
public:
    LogEventHandler();
    ~LogEventHandler() override;

    QString topic() const;
    void handle(Message message) override;
};

} // namespace kandril
