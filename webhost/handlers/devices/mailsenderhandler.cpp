/*
 * Sends one e-mail per request. handle() refreshes the account from the plugin, then stores the
 * recipient, subject, body and an optional home-folder attachment in the private part. send() then
 * builds a MailSender and runs it on the global thread pool. The sender's signals become the
 * single response in the handler's thread. A shared flag lets the pool task see whether an answer
 * was already emitted before it reports an exception itself.
 */
#include "mailsenderhandler.h"
#include "mailsenderhandler_p.h"

#include "homefiles.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include <qtappframe/plugininterface.h>

#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace kandril {

void MailSenderHandlerPrivate::reply(const QVariantMap &attributes) const
{
    brocker->publish(Message(constants::MAIL_SENDER_RESPONSE, attributes));
}

void MailSenderHandlerPrivate::replyError(int code, const QString &text) const
{
    reply({{QStringLiteral("status"), QStringLiteral("error")},
        {QStringLiteral("code"), QString::number(code)}, {QStringLiteral("text"), text}});
}

// Every field but the sender is reset first. A key missing from this request's parameters
// therefore leaves that field empty or zero instead of keeping the earlier value.
void MailSenderHandlerPrivate::readAccount()
{
    host.clear();
    login.clear();
    password.clear();
    port = 0;
    security = MailSender::SecurityNone;
    const QVariantMap parameters = plugin ? plugin->emailParameters() : QVariantMap();
    // apply() calls `use` only when the key is present, so an absent key keeps the reset value
    // above.
    const auto apply = [&parameters](const char *key, auto use) {
        const auto value = parameters.constFind(QLatin1String(key));
        if (value != parameters.cend())
            use(*value);
    };
    apply("sender", [this](const QVariant &value) { sender = value.toString(); });
    apply("login", [this](const QVariant &value) { login = value.toString(); });
    apply("password", [this](const QVariant &value) { password = value.toString(); });
    apply("host", [this](const QVariant &value) { host = value.toString(); });
    // toInt gives 0 for a port that is not a number, the same as no port.
    apply("port", [this](const QVariant &value) { port = value.toInt(); });
    // The sender refuses a mode it does not know, with an error.
    apply("sequrity",
        [this](const QVariant &value) { security = MailSender::Security(value.toInt()); });
}

void MailSenderHandlerPrivate::send()
{
    Q_Q(MailSenderHandler);
    // The sender has no parent; the deleteLater at the end of the pool task deletes it.
    auto *mail = new MailSender(host, port, security, login, password);
    // Whether the sender has answered, for a failure that leaves send() all the same.
    const auto answered = std::make_shared<std::atomic_bool>(false);
    // These two connections have no context object, so they run directly in the emitting thread.
    // They set the flag at once, before the queued replies below run.
    QObject::connect(mail, &MailSender::signalFinished, [answered] { *answered = true; });
    QObject::connect(
        mail, &MailSender::signalError, [answered](int, const QString &) { *answered = true; });
    // With the handler as context, a signal emitted on the pool thread is queued to the handler's
    // thread. Destroying the handler removes the connection, so the lambda's use of this does not
    // outlive it.
    QObject::connect(mail, &MailSender::signalFinished, q, [this] {
        reply({{QStringLiteral("status"), QStringLiteral("success")}});
    });
    QObject::connect(mail, &MailSender::signalError, q,
        [this](const int &code, const QString &text) { replyError(code, text); });

    // The task copies the message fields and takes the attachments out of the private part,
    // leaving the list empty. The next request can then overwrite the fields while this send is
    // still running.
    QThreadPool::globalInstance()->start(
        [mail, answered, sender = sender, recipient = recipient, subject = subject, body = body,
            attachments = std::exchange(attachments, {})] {
            QString failure;
            try {
                mail->sendAttachments(sender, recipient, subject, body, attachments);
            } catch (const std::exception &e) {
                failure = QString::fromLocal8Bit(e.what());
            } catch (...) {
                failure = QStringLiteral("unknown failure");
            }
            // An exception is reported only if the sender has not answered yet, which keeps one
            // answer per request. Such a report always carries code 0.
            if (!failure.isNull() && !*answered)
                emit mail->signalError(0, QStringLiteral("The mail was not sent: ") + failure);
            // In the thread that made it, once the answers queued there before.
            mail->deleteLater();
        });
}

MailSenderHandler::MailSenderHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : MailSenderHandler(*new MailSenderHandlerPrivate, plugin, brocker)
{ }

MailSenderHandler::MailSenderHandler(
    MailSenderHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(MailSenderHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
}

MailSenderHandler::~MailSenderHandler() = default;

QString MailSenderHandler::topic() const
{
    return constants::MAIL_SENDER_REQUEST;
}

void MailSenderHandler::handle(Message message)
{
    Q_D(MailSenderHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("MailSenderHandler", message);
    // The account is read before the recipient check, so a request without "email" still refreshes
    // it.
    d->readAccount();
    const QVariantMap &attributes = message.attributes();
    const QString recipientKey = QStringLiteral("email");
    if (!attributes.contains(recipientKey))
        return;
    d->recipient = attributes.value(recipientKey).toString();
    d->subject = attributes.value(QStringLiteral("subject")).toString();
    d->body = attributes.value(QStringLiteral("body")).toString();
    // A request that stops at the attachment check below therefore leaves no attachment in the
    // list.
    d->attachments.clear();
    const QString fileKey = QStringLiteral("filename");
    if (attributes.contains(fileKey)) {
        const QString name = attributes.value(fileKey).toString();
        QString refusal;
        std::unique_ptr<QFile> file = openHomeFileToRead(name, &refusal);
        if (!file) {
            qCWarning(kandril_debug).noquote() << "MailSenderHandler: nothing sent:" << refusal;
            d->replyError(0, QStringLiteral("The attachment is not sent: ") + refusal);
            return;
        }
        // Only the last part of the path names the attachment. For example, "docs/a.pdf" is sent
        // as "a.pdf", while the file opened by the check is what gets read.
        d->attachments << MailAttachment(
            QFileInfo(name).fileName(), QSharedPointer<QIODevice>(file.release()));
    }
    d->send();
}

} // namespace kandril
