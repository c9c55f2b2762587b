#pragma once

#include "kandril_export.h"
#include "messagehandler.h"
#include "pagepicture.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;
class PrintHandlerPrivate;

/*
 * The most bytes a ticket may take: a PNG as decoded from its base64, an HTML page in UTF-8.
 * A picture as a page may load one back. A larger picture is refused before its base64 is
 * decoded, counted from the text's length; a page with more characters than bytes allowed
 * before it is converted, another larger page before it is written.
 */
constexpr qint64 maximumTicketBytes = maximumLoadedPngBytes;

/*
 * The most print requests that may wait while a ticket is being written: each holds its
 * ticket's text until its turn. One beyond them is refused.
 */
constexpr int maximumWaitingTickets = 4;

/*
 * Serves "printer.print": writes the page's ticket, a PNG picture ("data" in base64, with or
 * without the data URL prefix) or an HTML page (mime type "text/html", written in UTF-8),
 * into the robot's home folder as "talonchik.png" or "talonchik.html", and asks the plugin's
 * receipt printer to print it. The answer is one of "printer.success", "printer.error",
 * "printer.nopaper", "printer.noprinter", with "printer.paper.low" before the print result
 * while the printer last reported low paper.
 *
 * A ticket replaces the old file only once it is complete, so a printer still reading the
 * previous one keeps it; it is written as the page's files are (homefiles.h), so a link at
 * its name is followed only inside the home folder. Only a ticket this request wrote
 * completely is printed: when it could not be written, its mime type is neither of the two,
 * its content is empty or larger than maximumTicketBytes, or it is a picture the host would
 * not decode itself (checked from its structure, without decoding it: pagepicture.h), the
 * print result is "printer.error", with a warning. A request without "data" gets no answer.
 *
 * The ticket is decoded, checked and written to a temporary file beside its own in another
 * thread; then, in the handler's thread, it takes the file's place, the printer is asked and
 * the answer published, so the answer comes later. Requests are served one after the other, in
 * the order they came: the next ticket replaces the file only once the printer was asked to
 * print the one before. A request that finds maximumWaitingTickets others waiting is answered
 * "printer.error" at once, with a warning. Deleting the handler waits for nothing: the requests
 * waiting are dropped, and the ticket under way at its next step (handlerjobs.h) or with its
 * result not yet taken; a ticket of a handler gone never replaces the file, and its temporary
 * file is removed.
 *
 * The printer is taken once, when the handler is made; the state and error it reports are
 * remembered from then on. The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT PrintHandler : public MessageHandler, public QObject
{
public:
    PrintHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~PrintHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    PrintHandler(PrintHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<PrintHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PrintHandler)
};

} // namespace kandril
