#pragma once

#include "mailattachment.h"
#include "velkaronwidgets_export.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class MailSenderPrivate;

/*
 * Sends one e-mail per call: a UTF-8 plain-text message with optional file attachments, to
 * one recipient, through an SMTP server with login (AUTH LOGIN), over a plain connection, a
 * connection upgraded by STARTTLS, or TLS from the first byte. Server certificates must chain
 * to one of the system's trusted authorities.
 *
 * send() blocks for the whole exchange and is meant for a worker thread; several senders may
 * run at once. Every send ends with exactly one of signalFinished() or signalError(), emitted
 * on the sending thread. The password stays in memory and is never logged.
 */
class VELKARONWIDGETS_EXPORT MailSender : public QObject
{
    Q_OBJECT

public:
    // Of fixed width: any value the host passes is defined, and one outside 0..2 is refused.
    enum Security : int {
        SecurityNone = 0, // plain SMTP
        SecurityStartTls = 1, // plain connection, then STARTTLS before the login
        SecuritySsl = 2, // TLS from connection on
    };
    Q_ENUM(Security)

    explicit MailSender(QObject *parent = nullptr);
    MailSender(const QString &host, const int &port, const MailSender::Security &security,
        const QString &login, const QString &password, QObject *parent = nullptr);
    ~MailSender() override;

    QString host() const;
    void setHost(const QString &host);
    int port() const;
    void setPort(const int &port);
    MailSender::Security security() const;
    void setSecurity(const MailSender::Security &security);
    QString login() const;
    void setLogin(const QString &login);
    QString password() const;
    void setPassword(const QString &password);
    // Seconds allowed for connecting and for each of the server's replies; 30 at start.
    int timeout() const;
    void setTimeout(const int &timeout);

    // `from` is an address or "Display name <address>"; only the display name is encoded.
    // `to` is one address. A sender, recipient or subject holding a line break is refused,
    // as is an attachment that cannot be read; nothing is sent then. The account must not
    // change while a send runs.
    // Each file is opened when the send starts and attached under its file name.
    void send(const QString &from, const QString &to, const QString &subject, const QString &text,
        const QStringList &files);
    // The same with attachments the caller has opened: for a file checked where it was
    // opened, which must not be looked up again by its name.
    void sendAttachments(const QString &from, const QString &to, const QString &subject,
        const QString &text, const QList<MailAttachment> &attachments);

signals:
    // The message was handed to the server and the connection closed.
    void signalFinished();
    // The exchange failed or the message was refused before it: the failure's code (0 when
    // it has none) and its text.
    void signalError(const int &code, const QString &text);

protected:
    MailSender(MailSenderPrivate &dd, QObject *parent);

    std::unique_ptr<MailSenderPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(MailSender)
};
