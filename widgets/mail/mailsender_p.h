#pragma once

// Private implementation of MailSender; not part of the library's API.

#include "mailattachment.h"
#include "mailsender.h"

#include <functional>

class MailSenderPrivate
{
public:
    virtual ~MailSenderPrivate() = default;

    // One send with the attachments `attachments` gives, taken once the texts are checked.
    void send(const QString &from, const QString &to, const QString &subject, const QString &text,
        const std::function<QList<MailAttachment>()> &attachments);

    int port = 0;
    QString host;
    QString login;
    QString password; // in memory only
    MailSender::Security security = MailSender::SecurityNone;
    int timeout = 30;
    MailSender *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(MailSender)
};
