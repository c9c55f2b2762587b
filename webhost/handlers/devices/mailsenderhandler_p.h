#pragma once

// Not part of the library's interface: the private part of MailSenderHandler.

#include "mailsenderhandler.h"
#include <qtvelkaronwidgets/mailsender.h>

#include <QList>
#include <QString>

namespace kandril {

class MailSenderHandlerPrivate
{
    Q_DECLARE_PUBLIC(MailSenderHandler)

public:
    virtual ~MailSenderHandlerPrivate() = default;

    // The account of the plugin's e-mail parameters.
    void readAccount();
    // Hands the mail to a sender run on the global thread pool.
    void send();
    void reply(const QVariantMap &attributes) const;
    void replyError(int code, const QString &text) const;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    QString host;
    int port = 0;
    MailSender::Security security = MailSender::SecurityNone;
    QString login;
    QString password;
    QString sender;
    QString subject;
    QString body;
    QString recipient;
    // Opened where they were checked; handed to the send, which closes them.
    QList<MailAttachment> attachments;

    MailSenderHandler *q_ptr = nullptr;
};

} // namespace kandril
