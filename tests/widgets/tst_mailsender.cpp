/*
 * Tests the mail sender end to end against a local SMTP test server that records what it sees as
 * JSON events. The tests cover the account settings, the MIME shape of sent messages, the three
 * security modes, failures under a one-second time-out, input refused before any connection,
 * attachments passed as open devices, and concurrent TLS sends on the thread pool. initTestCase
 * must run first: it makes a test authority and certificates with the openssl command line in a
 * temporary folder and points SSL_CERT_FILE and SSL_CERT_DIR there. Each test reads the sender's
 * signals through outcomeOf, then compares the server's recorded events.
 */
#include "mailsender.h"
#include "messagecapture.h"
#include "smtpserver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using velkaron::test::SmtpServer;

// Registers MailAttachment with the meta-type system so that unreadableAttachments_data can use it
// as a column type and QFETCH can read it back.
Q_DECLARE_METATYPE(MailAttachment)

namespace {

// The same login and password are given to each test server and to the client; failures gives the
// client a different password, while the server keeps this one.
const QString user = QStringLiteral("robot");
// cleanupTestCase searches every captured text for this value, so it has to be unlikely to occur
// in any ordinary message.
const QString password = QStringLiteral("s3cret-Pa55");
// A display name with an address in angle brackets; messageShape expects the envelope sender to be
// only the bracketed address.
const QString fromAddress = QStringLiteral("Kiosk <kiosk@example.org>");
// The single recipient, which messageShape checks both as the only RCPT TO address and as the To
// header.
const QString recipient = QStringLiteral("visitor@example.org");

// The outcome of one send, counted as the signals arrived.
struct Outcome
{
    // Counts of signalFinished and signalError; a delivered send is expected to give 1 and 0, a
    // failed one 0 and 1.
    int finished = 0;
    int errors = 0;
    // Code and text of the last signalError; they stay 0 and empty when no error arrives.
    int code = 0;
    QString text;
};

// The signals of the mail sender while `send` runs.
Outcome outcomeOf(MailSender &mail, const std::function<void()> &send)
{
    Outcome outcome;
    // Owns both connections, so they are removed when it goes out of scope on return, and a later
    // send on the same sender does not write into this function's finished Outcome.
    QObject context;
    // The handlers capture outcome by reference, so only signals delivered before send() returns
    // are counted.
    QObject::connect(&mail, &MailSender::signalFinished, &context, [&] { ++outcome.finished; });
    QObject::connect(&mail, &MailSender::signalError, &context, [&](int code, const QString &text) {
        ++outcome.errors;
        outcome.code = code;
        outcome.text = text;
    });
    send();
    return outcome;
}

// With every default, the call sends a plain "Hello" text with no files from the kiosk to the
// visitor; tests pass only the arguments they vary.
Outcome sendDirectly(MailSender &mail, const QString &subject = QStringLiteral("Hello"),
    const QStringList &files = {}, const QString &from = fromAddress, const QString &to = recipient,
    const QString &text = QStringLiteral("Text"))
{
    return outcomeOf(mail, [&] { mail.send(from, to, subject, text, files); });
}

QByteArray payload(const QJsonObject &part)
{
    // Decodes the part's recorded base64 payload back into bytes, so that tests compare the
    // original content rather than its encoding.
    return QByteArray::fromBase64(part.value(QStringLiteral("payload")).toString().toLatin1());
}

// Runs openssl in the given folder with output and errors merged, waiting up to 30 seconds. On a
// time-out or a nonzero exit it logs the arguments and the output and returns false, so the
// caller's QVERIFY fails with the reason in the log.
bool runOpenssl(const QStringList &arguments, const QString &folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        qWarning() << "openssl" << arguments << openssl.readAll();
        return false;
    }
    return true;
}

} // namespace

class TestMailSender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void account();
    void messageShape_data();
    void messageShape();
    void securityModes_data();
    void securityModes();
    void failures_data();
    void failures();
    void refusedBeforeConnecting_data();
    void refusedBeforeConnecting();
    void openedAttachments();
    void unreadableAttachments_data();
    void unreadableAttachments();
    void concurrentTlsSends();

private:
    // Full path of a name inside the temporary folder; all keys, certificates and attachment files
    // live there.
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Holds every generated key, certificate and test file for the whole run.
    QTemporaryDir m_folder;
    // Created at the end of initTestCase; cleanupTestCase reads its texts and then releases it.
    std::unique_ptr<velkaron::test::MessageCapture> m_messages;
};

void TestMailSender::initTestCase()
{
    // Every later step writes into this folder, so nothing can run without it.
    QVERIFY(m_folder.isValid());
    const QString folder = m_folder.path();
    // Shared arguments for each key: a new P-256 elliptic-curve key written without a passphrase
    // (-nodes), so the test server can load it unattended.
    const QStringList ecKey {QStringLiteral("-newkey"), QStringLiteral("ec"),
        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
        QStringLiteral("-nodes")};

    // A test authority, a server certificate for localhost signed by it, and a self-signed
    // certificate that nobody trusts.
    QVERIFY(runOpenssl(QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
            + QStringList {QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                QStringLiteral("-out"), QStringLiteral("ca.pem"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Kiosk test CA"),
                QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
        folder));
    // A key and a certificate request for localhost, which the authority signs two steps below.
    QVERIFY(runOpenssl(QStringList {QStringLiteral("req")} + ecKey
            + QStringList {QStringLiteral("-keyout"), QStringLiteral("server.key"),
                QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                QStringLiteral("/CN=localhost")},
        folder));
    QFile extensions(path(QStringLiteral("server.ext")));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                     "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n");
    extensions.close();
    // Signs the request with the test authority for two days; -CAcreateserial writes the serial
    // file the signing needs next to it.
    QVERIFY(runOpenssl(
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
            QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
            QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
            QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
        folder));
    // A self-signed certificate for localhost that the test authority did not sign; it backs the
    // "self" rows in failures and the untrusted server in concurrentTlsSends.
    QVERIFY(runOpenssl(QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
            + QStringList {QStringLiteral("-keyout"), QStringLiteral("self.key"),
                QStringLiteral("-out"), QStringLiteral("self.pem"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                QStringLiteral("-addext"),
                QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")},
        folder));

    // The system's trusted authorities, as the sender loads them, are the test authority.
    qputenv("SSL_CERT_FILE", QFile::encodeName(path(QStringLiteral("ca.pem"))));
    // Both the file and the directory variables are set, replacing the default locations OpenSSL
    // searches for trusted authorities.
    qputenv("SSL_CERT_DIR", QFile::encodeName(folder));

    // Created only after all certificates exist; cleanupTestCase reads its texts.
    m_messages = std::make_unique<velkaron::test::MessageCapture>();
}

void TestMailSender::cleanupTestCase()
{
    // The password never reached a log line, whatever failed.
    const QStringList texts = m_messages->texts();
    // Released once its texts are copied, before the checks run.
    m_messages.reset();
    // An empty capture would let the loop below pass without checking anything, so at least one
    // text must have been captured during the run.
    QVERIFY(!texts.isEmpty());
    for (const QString &text : texts)
        QVERIFY2(!text.contains(password), qPrintable(text));
}

void TestMailSender::account()
{
    // A default-constructed sender: a 30-second time-out, port 0, no security and an empty host
    // and empty credentials.
    MailSender empty;
    QCOMPARE(empty.timeout(), 30);
    QCOMPARE(empty.port(), 0);
    QCOMPARE(empty.security(), MailSender::SecurityNone);
    QVERIFY(empty.host().isEmpty());
    QVERIFY(empty.login().isEmpty());
    QVERIFY(empty.password().isEmpty());

    MailSender configured(
        QStringLiteral("smtp.example.org"), 587, MailSender::SecurityStartTls, user, password);
    QCOMPARE(configured.host(), QStringLiteral("smtp.example.org"));
    QCOMPARE(configured.port(), 587);
    QCOMPARE(configured.security(), MailSender::SecurityStartTls);
    QCOMPARE(configured.login(), user);
    QCOMPARE(configured.password(), password);
    QCOMPARE(configured.timeout(), 30);
    // The time-out is settable after construction; the failure tests set it to 1 second.
    configured.setTimeout(5);
    QCOMPARE(configured.timeout(), 5);
    // The numeric values are pinned because the data tables store security as an int and convert
    // it back with MailSender::Security; refusedBeforeConnecting relies on 5 being none of them.
    QCOMPARE(int(MailSender::SecurityNone), 0);
    QCOMPARE(int(MailSender::SecurityStartTls), 1);
    QCOMPARE(int(MailSender::SecuritySsl), 2);
}

void TestMailSender::messageShape_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("attachments");
    // The address expected in MAIL FROM: the part inside angle brackets, or the whole string when
    // it has none.
    QTest::addColumn<QString>("envelopeFrom");
    // Whether the raw Subject header must be an encoded word starting "=?UTF-8?"; otherwise the
    // raw subject must arrive unchanged.
    QTest::addColumn<bool>("subjectEncoded");

    QTest::newRow("ascii subject, text only")
        << fromAddress << "Your photo from the exhibition"
        << "Hello!\nSee you soon." << QStringList() << "kiosk@example.org" << false;
    // Cyrillic forces the subject into an encoded word, and the second file name is non-ASCII as
    // well.
    QTest::newRow("cyrillic subject, two files")
        << fromAddress << QStringLiteral("Ваша анкета") << QStringLiteral("Здравствуйте!\nСпасибо.")
        << QStringList {QStringLiteral("leaflet.pdf"), QStringLiteral("фото.png")}
        << "kiosk@example.org" << true;
    QTest::newRow("cyrillic display name")
        << QStringLiteral("Робот Велкарон <robot@example.org>") << "Hi"
        << "Text" << QStringList() << "robot@example.org" << false;
    // The quoted display name contains a comma, which must not split the sender into two
    // addresses.
    QTest::newRow("quoted ascii display name")
        << QStringLiteral("\"Kiosk, hall 2\" <hall2@example.org>") << "Hi"
        << "Text" << QStringList() << "hall2@example.org" << false;
    // Long non-ASCII values in the subject, the display name and a file name at once.
    QTest::newRow("long cyrillic subject, name and file name")
        << QStringLiteral("Робот-экскурсовод выставочного центра <guide@example.org>")
        << QStringLiteral("Результаты анкетирования посетителей выставки за сегодняшний день")
        << QStringLiteral("Текст")
        << QStringList {QStringLiteral("очень длинное название приложенного файла с отчётом.txt")}
        << "guide@example.org" << true;
    // Characters outside the basic plane are surrogate pairs in QString; the decoded subject must
    // still equal the original exactly.
    QTest::newRow("emoji outside the basic plane")
        << fromAddress
        << QStringLiteral("Спасибо \U0001F600 за визит \U0001F600\U0001F600\U0001F600") << "Text"
        << QStringList() << "kiosk@example.org" << true;
    // Without angle brackets the whole string is both the envelope sender and the raw From header.
    QTest::newRow("bare address") << QStringLiteral("kiosk@example.org") << "Hi"
                                  << "Text" << QStringList() << "kiosk@example.org" << false;
}

void TestMailSender::messageShape()
{
    QFETCH(QString, from);
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(QStringList, attachments);
    QFETCH(QString, envelopeFrom);
    QFETCH(bool, subjectEncoded);

    // A plain server, so messageShape needs no certificate.
    SmtpServer server(user, password);
    QVERIFY(server.start(QStringLiteral("plain")));
    QStringList files;
    QList<QByteArray> contents;
    for (const QString &name : attachments) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The explicit length keeps the leading NUL byte, which a plain C-string conversion would
        // stop at; the content is therefore binary.
        contents.append(QByteArray("\x00\x01 binary content of ", 22) + name.toUtf8());
        file.write(contents.last());
        // The full path goes to the sender, while the part's filename is expected to hold only the
        // name given in the row.
        files.append(file.fileName());
    }

    MailSender mail(
        QStringLiteral("127.0.0.1"), server.port(), MailSender::SecurityNone, user, password);
    // Sent without TLS, so that the server records the raw headers.
    const Outcome outcome = sendDirectly(mail, subject, files, from, recipient, text);
    QCOMPARE(outcome.errors, 0);
    QCOMPARE(outcome.finished, 1);

    const QList<QJsonObject> messages = server.events(QStringLiteral("message"));
    QCOMPARE(messages.size(), 1);
    const QJsonObject message = messages.first();
    QCOMPARE(message.value("mailFrom").toString(), envelopeFrom);
    // Exactly one envelope recipient, the visitor.
    QCOMPARE(message.value("rcptTos").toArray(), QJsonArray {recipient});
    QCOMPARE(message.value("to").toString(), recipient);
    QCOMPARE(message.value("from").toString(), from);
    // The address itself is never encoded.
    const QString rawFrom = message.value("rawFrom").toString();
    // The raw From is either the bare address or ends with it in angle brackets, whatever encoding
    // the display name got.
    QVERIFY2(rawFrom == envelopeFrom
            || rawFrom.endsWith(QLatin1Char('<') + envelopeFrom + QLatin1Char('>')),
        qPrintable(rawFrom));
    QCOMPARE(message.value("subject").toString(), subject);
    QVERIFY(message.value("wholeWords").toBool());
    const QString rawSubject = message.value("rawSubject").toString();
    if (subjectEncoded)
        QVERIFY2(rawSubject.startsWith(QLatin1String("=?UTF-8?"), Qt::CaseInsensitive),
            qPrintable(rawSubject));
    else
        QCOMPARE(rawSubject, subject);

    // The text first, then the files in list order, all in base64.
    const QJsonArray parts = message.value("parts").toArray();
    QCOMPARE(parts.size(), 1 + attachments.size());
    const QJsonObject body = parts.at(0).toObject();
    QCOMPARE(body.value("contentType").toString(), QStringLiteral("text/plain"));
    QCOMPARE(body.value("charset").toString(), QStringLiteral("utf-8"));
    QCOMPARE(body.value("transferEncoding").toString(), QStringLiteral("base64"));
    // The body is decoded as UTF-8, so Cyrillic text must be sent in UTF-8.
    QCOMPARE(QString::fromUtf8(payload(body)), text);
    for (int i = 0; i < attachments.size(); ++i) {
        const QJsonObject part = parts.at(i + 1).toObject();
        QCOMPARE(part.value("disposition").toString(), QStringLiteral("attachment"));
        QCOMPARE(part.value("filename").toString(), attachments.at(i));
        QCOMPARE(part.value("contentType").toString(), QStringLiteral("application/octet-stream"));
        QCOMPARE(part.value("transferEncoding").toString(), QStringLiteral("base64"));
        // Byte-exact, including the leading NUL and 0x01.
        QCOMPARE(payload(part), contents.at(i));
    }
}

void TestMailSender::securityModes_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<int>("security");
    QTest::addColumn<bool>("tls");

    // Each row pairs a server mode with the matching sender mode and says whether the message must
    // arrive over TLS.
    QTest::newRow("plain") << "plain" << int(MailSender::SecurityNone) << false;
    QTest::newRow("starttls") << "starttls" << int(MailSender::SecurityStartTls) << true;
    QTest::newRow("implicit tls") << "ssl" << int(MailSender::SecuritySsl) << true;
}

void TestMailSender::securityModes()
{
    QFETCH(QString, serverMode);
    QFETCH(int, security);
    QFETCH(bool, tls);

    SmtpServer server(user, password);
    // Every mode gets the authority-signed certificate; in the plain row the message is still
    // expected without TLS.
    QVERIFY(server.start(
        serverMode, path(QStringLiteral("server.pem")), path(QStringLiteral("server.key"))));
    // Connects by the name localhost so that the certificate's name check and the server name sent
    // in the handshake are both exercised.
    MailSender mail(
        QStringLiteral("localhost"), server.port(), MailSender::Security(security), user, password);
    const Outcome outcome = sendDirectly(mail);
    // Compared first, so that a failed send prints the sender's error text.
    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.finished, 1);
    QCOMPARE(outcome.errors, 0);

    const QList<QJsonObject> auth = server.events(QStringLiteral("auth"));
    QCOMPARE(auth.size(), 1);
    // LOGIN is the mechanism expected in every security mode.
    QCOMPARE(auth.first().value("mechanism").toString(), QStringLiteral("LOGIN"));
    QCOMPARE(auth.first().value("login").toString(), user);
    QVERIFY(auth.first().value("accepted").toBool());
    const QList<QJsonObject> messages = server.events(QStringLiteral("message"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().value("tls").toBool(), tls);
    // Exactly one QUIT closes the session after delivery.
    QCOMPARE(server.events(QStringLiteral("quit")).size(), 1);
    // TLS connections name the server, so that it can choose and check its certificate.
    const QList<QJsonObject> names = server.events(QStringLiteral("sni"));
    QCOMPARE(names.size(), tls ? 1 : 0);
    if (tls)
        QCOMPARE(names.first().value("name").toString(), QStringLiteral("localhost"));
}

void TestMailSender::failures_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code"); // -1: whatever the failure's code
    QTest::addColumn<QString>("textPart");
    // Whether the server must record a QUIT; rows with false leave QUIT unchecked.
    QTest::addColumn<bool>("closedWithQuit");

    // The server answers 535 to the wrong login and the error text mentions Login, and the session
    // still ends with QUIT.
    QTest::newRow("wrong password")
        << "plain"
        << "" << int(MailSender::SecurityNone) << "wrong" << 535 << "Login" << true;
    // The server does not offer STARTTLS; the sender must fail rather than go on in plain text,
    // and no login may reach the server.
    QTest::newRow("starttls refused")
        << "nostarttls"
        << "" << int(MailSender::SecurityStartTls) << password << -1 << "STARTTLS" << true;
    // An empty textPart accepts any error text, since every string contains the empty string.
    QTest::newRow("untrusted certificate, implicit tls")
        << "ssl"
        << "self" << int(MailSender::SecuritySsl) << password << -1 << "" << false;
    QTest::newRow("untrusted certificate, starttls")
        << "starttls"
        << "self" << int(MailSender::SecurityStartTls) << password << -1 << "" << false;
    // A plain client speaking SMTP to an implicit-TLS port gets no readable greeting.
    QTest::newRow("plain client, tls server")
        << "ssl"
        << "server" << int(MailSender::SecurityNone) << password << -1 << "" << false;
    // The greeting never arrives within the one-second time-out, and the error must say Timeout.
    QTest::newRow("silent server")
        << "silent"
        << "" << int(MailSender::SecurityNone) << password << -1 << "Timeout" << false;
    QTest::newRow("silent server, starttls")
        << "silent"
        << "" << int(MailSender::SecurityStartTls) << password << -1 << "Timeout" << false;
    // Over implicit TLS the silent server stalls the handshake, so the text is not checked.
    QTest::newRow("silent server, implicit tls")
        << "silent"
        << "" << int(MailSender::SecuritySsl) << password << -1 << "" << false;
}

void TestMailSender::failures()
{
    QFETCH(QString, serverMode);
    QFETCH(QString, certificate);
    QFETCH(int, security);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, textPart);
    QFETCH(bool, closedWithQuit);

    // The server's password, not the one the client tries.
    SmtpServer server(user, ::password);
    // Rows without a certificate still get the authority-signed one, whether the mode uses it or
    // not.
    const QString name = certificate.isEmpty() ? QStringLiteral("server") : certificate;
    QVERIFY(server.start(
        serverMode, path(name + QStringLiteral(".pem")), path(name + QStringLiteral(".key"))));
    MailSender mail(
        QStringLiteral("localhost"), server.port(), MailSender::Security(security), user, password);
    // One second keeps the silent cases short; the elapsed-time check below allows many such
    // waits.
    mail.setTimeout(1);

    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = sendDirectly(mail);
    QCOMPARE(outcome.finished, 0);
    QCOMPARE(outcome.errors, 1);
    QVERIFY(!outcome.text.isEmpty());
    if (code >= 0)
        QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.text.contains(textPart), qPrintable(outcome.text));
    // The error text never contains the password the client tried, except in the row whose
    // password "wrong" is also an ordinary word.
    QVERIFY(!outcome.text.contains(password) || password == QLatin1String("wrong"));
    // Each reply waits at most the time-out; a closing QUIT may wait once more.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(server.events(QStringLiteral("message")).size(), 0);
    // Outside plain mode no login ever reached the server, so credentials never go out before TLS
    // is established.
    if (serverMode != QLatin1String("plain"))
        QCOMPARE(server.events(QStringLiteral("auth")).size(), 0);
    if (closedWithQuit)
        QCOMPARE(server.events(QStringLiteral("quit")).size(), 1);
    // Over implicit TLS an SMTP session starts only after a successful handshake.
    QCOMPARE(server.events(QStringLiteral("connect")).size(),
        serverMode == QLatin1String("ssl") ? 0 : 1);
}

void TestMailSender::refusedBeforeConnecting_data()
{
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("port"); // 0: the server's

    const int none = int(MailSender::SecurityNone);
    // A recipient with an embedded CR LF, which would start a new header line; the send must fail
    // before connecting.
    QTest::newRow("line feed in the recipient")
        << none << fromAddress << "visitor@example.org\r\nBcc: evil@example.org"
        << "Hi" << QStringList() << 0;
    // A bare carriage return in the recipient is refused as well, as it would start another SMTP
    // command line.
    QTest::newRow("bare carriage return in the recipient")
        << none << fromAddress << "visitor@example.org\rRCPT TO:<evil@example.org>"
        << "Hi" << QStringList() << 0;
    QTest::newRow("line feed in the subject")
        << none << fromAddress << recipient << "Hi\r\nX-Injected: 1" << QStringList() << 0;
    QTest::newRow("bare line feed in the subject")
        << none << fromAddress << recipient << "Hi\nBcc: evil@example.org" << QStringList() << 0;
    QTest::newRow("line feed in the sender") << none << "kiosk@example.org\r\nBcc: evil@example.org"
                                             << recipient << "Hi" << QStringList() << 0;
    // The file is created below, so the refusal comes from the line break in its name, not from a
    // missing file.
    QTest::newRow("line feed in an attachment's name")
        << none << fromAddress << recipient << "Hi" << QStringList {"line\nbreak.txt"} << 0;
    QTest::newRow("missing attachment")
        << none << fromAddress << recipient << "Hi" << QStringList {"does-not-exist.pdf"} << 0;
    // 5 matches none of the security values pinned in account.
    QTest::newRow("unknown security value")
        << 5 << fromAddress << recipient << "Hi" << QStringList() << 0;
    // 70000 is above the largest TCP port, 65535.
    QTest::newRow("port out of range")
        << none << fromAddress << recipient << "Hi" << QStringList() << 70000;
}

void TestMailSender::refusedBeforeConnecting()
{
    QFETCH(int, security);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QStringList, files);
    QFETCH(int, port);

    SmtpServer server(user, password);
    QVERIFY(server.start(QStringLiteral("plain")));
    QStringList paths;
    for (const QString &name : files) {
        paths.append(path(name));
        // Only names with a line feed are created, as empty files; "does-not-exist.pdf" stays
        // missing.
        if (name.contains(QLatin1Char('\n'))) {
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // Port 0 in a row means the running server's own port, so only the out-of-range row differs.
    MailSender mail(QStringLiteral("127.0.0.1"), port ? port : server.port(),
        MailSender::Security(security), user, password);
    const Outcome outcome = sendDirectly(mail, subject, paths, from, to);
    QCOMPARE(outcome.finished, 0);
    QCOMPARE(outcome.errors, 1);
    QVERIFY(!outcome.text.isEmpty());
    // The server recorded no event at all, so no connection was even opened.
    QCOMPARE(server.events().size(), 0);
}

// Attachments the caller opened are sent from their devices, whole, under the names given:
// a file whose name another file took since it was opened is still the one sent.
void TestMailSender::openedAttachments()
{
    SmtpServer server(user, password);
    QVERIFY(server.start(QStringLiteral("plain")));
    const QString name = path(QStringLiteral("opened.txt"));
    QFile first(name);
    // The path first holds "opened first", 12 bytes.
    QVERIFY(first.open(QIODevice::WriteOnly) && first.write("opened first") == 12);
    first.close();
    const auto file = QSharedPointer<QFile>::create(name);
    QVERIFY(file->open(QIODevice::ReadOnly));
    // Reading 7 bytes leaves the device positioned mid-file, so the sender must read from the
    // start to send the whole content.
    QCOMPARE(file->read(7), QByteArray("opened "));
    // The name is removed and reused for a different file while the first handle stays open, so
    // the expected payload is only right if the sender reads the open device rather than reopening
    // the path.
    QVERIFY(QFile::remove(name));
    QFile second(name);
    QVERIFY(second.open(QIODevice::WriteOnly) && second.write("second") == 6);
    second.close();
    // An in-memory device with no file name at all; its name comes only from the attachment.
    const auto buffer = QSharedPointer<QBuffer>::create();
    buffer->setData("from memory");
    QVERIFY(buffer->open(QIODevice::ReadOnly));

    MailSender mail(
        QStringLiteral("127.0.0.1"), server.port(), MailSender::SecurityNone, user, password);
    const Outcome outcome = outcomeOf(mail, [&] {
        // The attachment names are given explicitly, and the first is non-ASCII.
        mail.sendAttachments(fromAddress, recipient, QStringLiteral("Opened"),
            QStringLiteral("Text"),
            {MailAttachment(QStringLiteral("отчёт.txt"), file),
                MailAttachment(QStringLiteral("memo.txt"), buffer)});
    });
    QCOMPARE(outcome.errors, 0);
    QCOMPARE(outcome.finished, 1);
    const QJsonArray parts
        = server.events(QStringLiteral("message")).first().value("parts").toArray();
    // The text part plus the two attachments, in the order given.
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(1).toObject().value("filename").toString(), QStringLiteral("отчёт.txt"));
    QCOMPARE(payload(parts.at(1).toObject()), QByteArray("opened first"));
    QCOMPARE(parts.at(2).toObject().value("filename").toString(), QStringLiteral("memo.txt"));
    QCOMPARE(payload(parts.at(2).toObject()), QByteArray("from memory"));
}

void TestMailSender::unreadableAttachments_data()
{
    QTest::addColumn<MailAttachment>("attachment");

    // A null device.
    QTest::newRow("no device") << MailAttachment(QStringLiteral("none.txt"), {});
    // A QFile that was never opened.
    QTest::newRow("a file not opened") << MailAttachment(QStringLiteral("closed.txt"),
        QSharedPointer<QFile>::create(path(QStringLiteral("closed.txt"))));
    const auto written = QSharedPointer<QBuffer>::create();
    // Opened once, while the table is built, and only for writing.
    written->open(QIODevice::WriteOnly);
    QTest::newRow("a device open for writing only")
        << MailAttachment(QStringLiteral("written.txt"), written);
}

// An attachment that cannot be read fails the send before it connects.
void TestMailSender::unreadableAttachments()
{
    QFETCH(MailAttachment, attachment);
    SmtpServer server(user, password);
    QVERIFY(server.start(QStringLiteral("plain")));
    MailSender mail(
        QStringLiteral("127.0.0.1"), server.port(), MailSender::SecurityNone, user, password);
    const Outcome outcome = outcomeOf(mail, [&] {
        mail.sendAttachments(
            fromAddress, recipient, QStringLiteral("Hi"), QStringLiteral("Text"), {attachment});
    });
    QCOMPARE(outcome.finished, 0);
    QCOMPARE(outcome.errors, 1);
    // The error text names the attachment, so the failing one can be identified.
    QVERIFY2(outcome.text.contains(attachment.name()), qPrintable(outcome.text));
    // No event at all: the send failed before connecting.
    QCOMPARE(server.events().size(), 0);
}

void TestMailSender::concurrentTlsSends()
{
    // One server per kind of send: STARTTLS, implicit TLS, and implicit TLS with the self-signed
    // certificate.
    SmtpServer startTlsServer(user, password);
    SmtpServer sslServer(user, password);
    SmtpServer untrustedServer(user, password);
    QVERIFY(startTlsServer.start(QStringLiteral("starttls"), path(QStringLiteral("server.pem")),
        path(QStringLiteral("server.key"))));
    QVERIFY(sslServer.start(QStringLiteral("ssl"), path(QStringLiteral("server.pem")),
        path(QStringLiteral("server.key"))));
    QVERIFY(untrustedServer.start(
        QStringLiteral("ssl"), path(QStringLiteral("self.pem")), path(QStringLiteral("self.key"))));

    // Rounds of sends in both TLS modes on the global pool, as the web-application host runs
    // them, with a send that fails its certificate check among them.
    const int rounds = 3;
    // Sends per TLS mode in each round; one more send per round to the untrusted server gives 2 ×
    // 4 + 1 = 9 sends a round, 27 in all.
    const int perMode = 4;
    // Keeps every sender alive until the end, since pool tasks hold raw pointers to them.
    std::vector<std::unique_ptr<MailSender>> senders;
    std::atomic<int> finished {0};
    std::atomic<int> errors {0};
    // Counts signals emitted on a thread other than the test thread; every send runs on a pool
    // thread.
    std::atomic<int> offThread {0};
    // Guards errorTexts, which pool threads append to; the counters need no lock because they are
    // atomic.
    QMutex mutex;
    QStringList errorTexts;
    QThread *testThread = QThread::currentThread();

    QThreadPool *pool = QThreadPool::globalInstance();
    // Raises the pool to at least nine threads so all sends of a round can run at once.
    pool->setMaxThreadCount(qMax(pool->maxThreadCount(), 2 * perMode + 1));
    int expectedFinished = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2 * perMode + 1; ++i) {
            // Index 8 is the untrusted send; even indices 0, 2, 4 and 6 use STARTTLS and odd
            // indices 1, 3, 5 and 7 use implicit TLS, four each.
            const bool untrusted = i == 2 * perMode;
            const bool startTls = i % 2 == 0 && !untrusted;
            const int port = untrusted ? untrustedServer.port()
                                       : (startTls ? startTlsServer.port() : sslServer.port());
            senders.push_back(std::make_unique<MailSender>(QStringLiteral("localhost"), port,
                startTls ? MailSender::SecurityStartTls : MailSender::SecuritySsl, user, password));
            MailSender *mail = senders.back().get();
            // Twenty seconds, so slow handshakes under concurrency are not taken for failures.
            mail->setTimeout(20);
            // A direct connection runs the handler on the emitting pool thread; queued delivery
            // would wait for the test thread, which is blocked in waitForDone, and offThread could
            // not see which thread emitted.
            QObject::connect(
                mail, &MailSender::signalFinished, mail,
                [&] {
                    ++finished;
                    if (QThread::currentThread() != testThread)
                        ++offThread;
                },
                Qt::DirectConnection);
            QObject::connect(
                mail, &MailSender::signalError, mail,
                [&](int, const QString &text) {
                    ++errors;
                    if (QThread::currentThread() != testThread)
                        ++offThread;
                    QMutexLocker lock(&mutex);
                    errorTexts << text;
                },
                Qt::DirectConnection);
            // Each subject names its round and send, so every message is distinct.
            const QString subject = QStringLiteral("round %1 send %2").arg(round).arg(i);
            // The task copies the pointer and the subject; fromAddress and recipient are
            // file-level constants.
            pool->start([mail, subject] {
                mail->send(fromAddress, recipient, subject, QStringLiteral("Text"), {});
            });
            if (!untrusted)
                ++expectedFinished;
        }
        // Each round waits up to two minutes for all its sends before the next round starts.
        QVERIFY(pool->waitForDone(120000));
    }

    // Eight deliveries per round, 24 in all.
    QCOMPARE(finished.load(), expectedFinished);
    // Exactly one error per round, from the untrusted send.
    QCOMPARE(errors.load(), rounds);
    // All 27 signals were emitted on pool threads.
    QCOMPARE(offThread.load(), expectedFinished + rounds);
    // Each trusted server received 3 × 4 = 12 messages.
    QCOMPARE(startTlsServer.events(QStringLiteral("message")).size(), rounds * perMode);
    QCOMPARE(sslServer.events(QStringLiteral("message")).size(), rounds * perMode);
    QCOMPARE(untrustedServer.events(QStringLiteral("message")).size(), 0);
    // No login reached the untrusted server, since its certificate was rejected first.
    QCOMPARE(untrustedServer.events(QStringLiteral("auth")).size(), 0);
}

QTEST_MAIN(TestMailSender)
#include "tst_mailsender.moc"
