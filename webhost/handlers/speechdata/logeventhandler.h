#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

namespace kandril {

/*
 * "system.log": writes the page's "message" on the "kandril" logging category at its
 * "level", "debug", "info", "warning" or "critical" in any case; any other level writes
 * nothing. The message is written as a quoted string with the debug stream's escapes and its
 * line separators escaped too (pageLogText()), so a page cannot forge log lines of its own;
 * one longer than the logger keeps of a message (65 536 characters) by its first characters
 * and its length, so that its cost is bounded.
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
