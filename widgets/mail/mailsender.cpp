#include "mailsender.h"
#include "mailsender_p.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/PartSource.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SMTPClientSession.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StringPartSource.h>
#include <Poco/Timespan.h>

#include <exception>
#include <istream>
#include <mutex>
#include <streambuf>
#include <string>

namespace {

using Poco::Net::Context;
using Poco::Net::MailMessage;
using Poco::Net::SMTPClientSession;

// Anonymous suites ("aNULL") carry no certificate and would bypass its verification.
const char cipherList[] = "ALL:!ADH:!aNULL:!LOW:!EXP:!MD5:@STRENGTH";

// Longest run of UTF-8 bytes in one encoded word, so that a word stays within a short line.
const int encodedWordBytes = 30;

// A client context that verifies the server's certificate against the system's trusted
// authorities. Each send makes its own, so concurrent sends share no TLS configuration.
Context::Ptr makeClientContext()
{
    return new Context(Context::CLIENT_USE, std::string(), std::string(), std::string(),
        Context::VERIFY_RELAXED, 9, true, cipherList);
}

// The TLS library's process-wide state is set up once and never torn down, so that one send
// cannot pull it away from another running at the same time. The rejecting handler answers
// every certificate that fails verification; the default client context is set so that the
// library never builds one of its own (whose handler would prompt on the console).
void setUpTls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poco::Net::initializeSSL();
        Poco::Net::SSLManager::instance().initializeClient(
            Poco::Net::SSLManager::PrivateKeyPassphraseHandlerPtr(),
            new Poco::Net::RejectCertificateHandler(false), makeClientContext());
    });
}

// An SMTP session whose upgrade to TLS names the server, for the server's choice of
// certificate (SNI) and the check of the certificate's name.
class SmtpSession : public SMTPClientSession
{
public:
    using SMTPClientSession::SMTPClientSession;

    void startTls(const std::string &host, Context::Ptr context)
    {
        std::string response;
        const int status = sendCommand("STARTTLS", response);
        if (!isPositiveCompletion(status))
            throw Poco::Net::SMTPException("STARTTLS refused by the server", response, status);
        socket() = Poco::Net::SecureStreamSocket::attach(socket(), host, context);
    }

    // Ends the session after a failure; a connection that broke meanwhile is left as it is.
    void closeQuietly() noexcept
    {
        try {
            close();
        } catch (...) { }
    }
};

// The account as it was when the send started.
struct Account
{
    std::string host;
    int port = 0;
    MailSender::Security security = MailSender::SecurityNone;
    std::string login;
    std::string password;
    Poco::Timespan timeout;
};

// Line breaks in a header or an SMTP command would start new ones.
void refuseLineBreaks(const QString &text, const char *what)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            throw Poco::InvalidArgumentException(std::string("Line break in the mail's ") + what);
    }
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 127)
            return false;
    }
    return true;
}

// Between encoded words: a folded line in a header, a blank in a parameter value.
enum class WordSeparator { FoldedLine, Blank };

// The text as RFC 2047 encoded words in UTF-8 when it is not plain ASCII, else unchanged.
// Every word holds whole characters, as the standard requires (the mail library's own encoder
// cuts its words after a fixed length, which may fall inside a character).

std::string encodeWord(const QString &text, WordSeparator separator = WordSeparator::FoldedLine)
{
    if (isAscii(text))
        return text.toStdString();

    std::string encoded;
    QByteArray word;
    const auto flush = [&] {
        if (!encoded.empty())
            encoded += separator == WordSeparator::FoldedLine ? "\r\n " : " ";
        encoded += "=?UTF-8?B?" + word.toBase64().toStdString() + "?=";
        word.clear();
    };
    for (int i = 0; i < text.size();) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        if (!word.isEmpty() && word.size() + character.size() > encodedWordBytes)
            flush();
        word += character;
        i += length;
    }
    flush();
    return encoded;
}

// "Name <address>" with only the name encoded as an RFC 2047 word where it needs it; the
// address is never encoded, so that the server still finds it.
std::string encodeSender(const QString &from)
{
    const QRegularExpression withName(QStringLiteral("^\\s*(.*?)\\s*<([^<>]*)>\\s*$"));
    const QRegularExpressionMatch match = withName.match(from);
    if (!match.hasMatch())
        return from.trimmed().toStdString();

    const std::string address = match.captured(2).trimmed().toStdString();
    QString name = match.captured(1);
    if (name.isEmpty())
        return "<" + address + ">";
    // A name that needs no encoding keeps its quotes, which may protect commas in it.
    if (isAscii(name))
        return name.toStdString() + " <" + address + ">";
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return encodeWord(name) + " <" + address + ">";
}

// Reads an attachment's device for the mail library, from its start.
class DeviceBuffer : public std::streambuf
{
public:
    explicit DeviceBuffer(QIODevice *device)
        : m_device(device)
    {
        if (!m_device->isSequential())
            m_device->seek(0);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const qint64 size = m_device->read(m_buffer, sizeof m_buffer);
        if (size <= 0)
            return traits_type::eof();
        setg(m_buffer, m_buffer, m_buffer + size);
        return traits_type::to_int_type(*gptr());
    }

private:
    QIODevice *m_device;
    char m_buffer[64 * 1024];
};

// An attachment as a part of the mail, named as a file part is.
class AttachmentSource : public Poco::Net::PartSource
{
public:
    explicit AttachmentSource(const MailAttachment &attachment)
        : m_device(attachment.device())
        , m_name(attachment.name().toStdString())
        , m_buffer(m_device.data())
        , m_stream(&m_buffer)
    { }

    std::istream &stream() override { return m_stream; }
    const std::string &filename() const override { return m_name; }

private:
    QSharedPointer<QIODevice> m_device;
    std::string m_name;
    DeviceBuffer m_buffer;
    std::istream m_stream;
};

// The files, each opened now: one that cannot be read fails the send before any connection.
QList<MailAttachment> openFiles(const QStringList &files)
{
    QList<MailAttachment> attachments;
    for (const QString &path : files) {
        const auto file = QSharedPointer<QFile>::create(path);
        if (!file->open(QIODevice::ReadOnly))
            throw Poco::OpenFileException(path.toStdString());
        attachments.append(MailAttachment(QFileInfo(path).fileName(), file));
    }
    return attachments;
}

void buildMessage(MailMessage &message, const QString &from, const QString &to,
    const QString &subject, const QString &text, const QList<MailAttachment> &attachments)
{
    message.setSender(encodeSender(from));
    message.addRecipient(
        Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, to.toStdString()));
    message.setSubject(encodeWord(subject));
    message.addContent(
        new Poco::Net::StringPartSource(text.toStdString(), "text/plain; charset=\"utf-8\""),
        MailMessage::ENCODING_BASE64);
    for (const MailAttachment &attachment : attachments) {
        refuseLineBreaks(attachment.name(), "attachment name");
        if (!attachment.device() || !attachment.device()->isReadable())
            throw Poco::OpenFileException(attachment.name().toStdString());
        message.addAttachment(encodeWord(attachment.name(), WordSeparator::Blank),
            new AttachmentSource(attachment), MailMessage::ENCODING_BASE64);
    }
}

// Greeting, optional STARTTLS, login and transfer over a connected session. A failure the
// server reported ends the session with QUIT before it goes on.
void deliver(
    SmtpSession &session, const Account &account, const MailMessage &message, Context::Ptr context)
{
    try {
        session.setTimeout(account.timeout);
        if (account.security == MailSender::SecurityStartTls) {
            session.login();
            session.startTls(account.host, context);
        }
        session.login(SMTPClientSession::AUTH_LOGIN, account.login, account.password);
        session.sendMessage(message);
        session.close();
    } catch (const Poco::Net::SMTPException &) {
        session.closeQuietly();
        throw;
    }
}

void exchange(const Account &account, const MailMessage &message)
{
    if (account.port < 0 || account.port > 0xFFFF)
        throw Poco::InvalidArgumentException("Invalid SMTP port", std::to_string(account.port));
    const Poco::Net::SocketAddress address(account.host, Poco::UInt16(account.port));

    switch (account.security) {
    case MailSender::SecurityNone: {
        Poco::Net::StreamSocket socket;
        socket.connect(address, account.timeout);
        SmtpSession session(socket);
        deliver(session, account, message, nullptr);
        return;
    }
    case MailSender::SecurityStartTls: {
        setUpTls();
        const Context::Ptr context = makeClientContext();
        Poco::Net::StreamSocket socket;
        socket.connect(address, account.timeout);
        SmtpSession session(socket);
        deliver(session, account, message, context);
        return;
    }
    case MailSender::SecuritySsl: {
        setUpTls();
        const Context::Ptr context = makeClientContext();
        Poco::Net::SecureStreamSocket socket(context);
        socket.setPeerHostName(account.host);
        socket.connect(address, account.timeout); // the handshake, within the time-out
        SmtpSession session(socket);
        deliver(session, account, message, context);
        return;
    }
    }
    throw Poco::InvalidArgumentException(
        "Unsupported mail security mode", std::to_string(int(account.security)));
}

} // namespace

MailSender::MailSender(QObject *parent)
    : MailSender(*new MailSenderPrivate, parent)
{ }

MailSender::MailSender(const QString &host, const int &port, const MailSender::Security &security,
    const QString &login, const QString &password, QObject *parent)
    : MailSender(*new MailSenderPrivate, parent)
{
    setHost(host);
    setPort(port);
    setSecurity(security);
    setLogin(login);
    setPassword(password);
}

MailSender::MailSender(MailSenderPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

MailSender::~MailSender() = default;

QString MailSender::host() const
{
    return d_func()->host;
}

void MailSender::setHost(const QString &host)
{
    d_func()->host = host;
}

int MailSender::port() const
{
    return d_func()->port;
}

void MailSender::setPort(const int &port)
{
    d_func()->port = port;
}

MailSender::Security MailSender::security() const
{
    return d_func()->security;
}

void MailSender::setSecurity(const MailSender::Security &security)
{
    d_func()->security = security;
}

QString MailSender::login() const
{
    return d_func()->login;
}

void MailSender::setLogin(const QString &login)
{
    d_func()->login = login;
}

QString MailSender::password() const
{
    return d_func()->password;
}

void MailSender::setPassword(const QString &password)
{
    d_func()->password = password;
}

int MailSender::timeout() const
{
    return d_func()->timeout;
}

void MailSender::setTimeout(const int &timeout)
{
    d_func()->timeout = timeout;
}

void MailSender::send(const QString &from, const QString &to, const QString &subject,
    const QString &text, const QStringList &files)
{
    Q_D(MailSender);
    d->send(from, to, subject, text, [&files] { return openFiles(files); });
}

void MailSender::sendAttachments(const QString &from, const QString &to, const QString &subject,
    const QString &text, const QList<MailAttachment> &attachments)
{
    Q_D(MailSender);
    d->send(from, to, subject, text, [&attachments] { return attachments; });
}

void MailSenderPrivate::send(const QString &from, const QString &to, const QString &subject,
    const QString &text, const std::function<QList<MailAttachment>()> &attachments)
{
    Q_Q(MailSender);
    bool failed = true;
    int code = 0;
    QString failure;
    try {
        refuseLineBreaks(from, "sender");
        refuseLineBreaks(to, "recipient");
        refuseLineBreaks(subject, "subject");

        MailMessage message;
        buildMessage(message, from, to, subject, text, attachments());

        Account account;
        account.host = host.toStdString();
        account.port = port;
        account.security = security;
        account.login = login.toStdString();
        account.password = password.toStdString();
        account.timeout = Poco::Timespan(timeout, 0);
        exchange(account, message);
        failed = false;
    } catch (const Poco::Exception &e) {
        code = e.code();
        failure = QString::fromUtf8(e.displayText().c_str());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unknown failure while sending mail");
    }

    if (!failed) {
        emit q->signalFinished();
        return;
    }
    qWarning().noquote() << "Sending mail failed:" << code << failure;
    emit q->signalError(code, failure);
}
