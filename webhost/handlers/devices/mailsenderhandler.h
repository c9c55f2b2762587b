#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class MailSenderHandlerPrivate;
class MessageQueueBrocker;

/*
 * Serves "mail.sender.request": sends an e-mail to "email" with "subject", the plain-text
 * "body" and at most one attachment, "filename", through the robot's mail account, which the
 * plugin's e-mail parameters give anew for every request ("host", "port", "sequrity",
 * "login", "password", "sender"; a sender address stays from an earlier request when the
 * parameters lack it). Each request with "email" gets exactly one answer on
 * "mail.sender.response", {"status": "success"} or {"status": "error", "code": a decimal
 * text, "text"}, once its mail has been sent on the global thread pool or has failed; a
 * request without "email" gets none.
 *
 * The attachment is a file the page names, so it is sent only when it is a readable regular
 * file inside the robot's home folder, and it is opened when it is checked
 * (openHomeFileToRead): the send reads that open file, whatever happens to its name
 * meanwhile. Otherwise the answer is an error with code "0" naming the file, a warning is
 * logged, and the server is not contacted. Sends run side by side;
 * a send still running when the handler goes ends unanswered. The password is never logged.
 * The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT MailSenderHandler : public MessageHandler, public QObject
{
public:
    MailSenderHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~MailSenderHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    MailSenderHandler(
        MailSenderHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<MailSenderHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(MailSenderHandler)
};

} // namespace kandril
