#pragma once

// Private implementation of MailSender; not part of the library's API.

#include "mailsender.h"

class MailSenderPrivate
{
public:
    virtual ~MailSenderPrivate() = default;

    int port = 0;
    QString host;
    QString login;
    QString password; // in memory only
    MailSender::Security security = MailSender::SecurityNone;
    int timeout = 30;
    MailSender *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(MailSender)
};
