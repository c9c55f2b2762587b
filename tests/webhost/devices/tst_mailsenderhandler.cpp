/*
 * Drives the mail sender handler through a recording broker against a local SMTP test server, then
 * checks both what the server received and what the broker published. init builds a fresh server
 * and a device robot whose manager answers EmailParameters requests from m_parameters, counting
 * each one. It also builds a broker that records MAIL_SENDER_RESPONSE and holds the handler. Tests
 * publish with request(), wait on the broker's cumulative reply count, and read the server's
 * recorded events by kind, such as message, auth and connect. cleanup stops the server before
 * waiting for the thread pool to drain, and only then tears down the broker, robot and server.
 */
#include "devicebench.h"
#include "kandrilconstants.h"
#include "locations.h"
#include "mailsenderhandler.h"
#include "messagecapture.h"
#include "recordingbroker.h"
#include "smtpserver.h"
#include "warningfreetest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSemaphore>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::RecordingBroker;
using velkaron::test::SmtpServer;

namespace {

// The account the test server is started with, which the e-mail parameters also hand to the
// handler; tests change the parameters' copy to make authentication fail.
const QString login = QStringLiteral("robot");
const QString password = QStringLiteral("m4il-Pa55");
const QString senderAddress = QStringLiteral("robot@velkaron.example");
const QString recipient = QStringLiteral("visitor@example.org");

// Builds a path under the Home location; request filenames such as "tickets/receipt.txt" name the
// same files relative to that folder.
QString homeFile(const QString &name)
{
    return QDir(Locations::path(Locations::Home)).filePath(name);
}

// Parent folders are created first, and the result is true only if every byte was written; the
// QFile closes on return, so the content is on disk before any caller reads it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

// A port nothing listens on.
int closedPort()
{
    // Listening with no port given lets the system pick a free loopback port; the server is
    // destroyed on return, so the port it reports has no listener left.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

QByteArray payload(const QJsonObject &part)
{
    // The server's JSON event carries each part base64 encoded, which is plain ASCII, so Latin-1
    // conversion loses nothing before decoding back to the raw bytes.
    return QByteArray::fromBase64(part.value("payload").toString().toLatin1());
}

// Every send started by the handlers has ended, and the mail senders are deleted.
bool sendsEnded()
{
    // The wait is capped at a minute so that a hung send fails the test instead of blocking it.
    if (!QThreadPool::globalInstance()->waitForDone(60000))
        return false;
    // Posted deletes are delivered here explicitly, because no event loop runs between test steps;
    // objects released with deleteLater are gone once this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace

/*
 * The mail sender handler on the real broker, sending through a real SMTP server on
 * loopback (aiosmtpd) with the account the plugin's e-mail parameters give: the mail that
 * arrives, the one answer of every request, the attachments that are refused, a server that
 * never answers, and a handler that goes while a mail is on its way.
 */
class tst_MailSenderHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendsTheMail();
    void onlyARecipient();
    void accountAskedForEveryRequest();
    void portAsText();
    void senderCarriedOver();
    void failures_data();
    void failures();
    void refusedAttachments_data();
    void refusedAttachments();
    void attachmentIsTheFileChecked();
    void silentServer();
    void twoSends();
    void handlerGoneMidSend();

private:
    // Publishes on the request topic; replies arrive on MAIL_SENDER_RESPONSE, the only topic the
    // broker records.
    void request(const QVariantMap &attributes)
    {
        m_broker->request(constants::MAIL_SENDER_REQUEST, attributes);
    }
    // The count is cumulative since the last clear, so a second reply is awaited as 2, as
    // senderCarriedOver does.
    bool waitForReplies(int count) { return m_broker->waitForCount(count, 60000); }

    // A temporary folder outside the home location, which the fixture links point into so that
    // tests can check they are refused.
    QTemporaryDir m_outside;
    std::unique_ptr<SmtpServer> m_server;
    std::unique_ptr<DeviceRobot> m_robot;
    std::unique_ptr<RecordingBroker> m_broker;
    // Not owned; kept only so handlerGoneMidSend can remove it from the broker.
    kandril::MailSenderHandler *m_handler = nullptr;
    // The e-mail parameters the manager hands out; tests change entries between requests, and
    // every request reads whatever they hold at that moment.
    QVariantMap m_parameters;
    // Counts EmailParameters lookups, reset in init, so a test can see that each request asks
    // again.
    int m_parameterRequests = 0;
};

void tst_MailSenderHandler::initTestCase()
{
    WarningFreeTest::initTestCase();
    // The receipt mixes non-ASCII text with CRLF and LF endings, so the attachment check in
    // sendsTheMail proves a byte-for-byte transfer.
    QVERIFY(writeFile(homeFile("tickets/receipt.txt"), "Чек № 1\r\nИтого: 300 ₽\n"));
    QVERIFY(QDir().mkpath(homeFile("tickets/folder")));
    QVERIFY(writeFile(homeFile(".hidden/secret.txt"), "hidden"));
    QVERIFY(writeFile(homeFile(".profile"), "hidden"));
    QVERIFY(m_outside.isValid());
    QVERIFY(writeFile(m_outside.filePath("secret.txt"), "outside"));
    // Two harmless-looking names inside tickets: one links out of the home folder, and one
    // relatively to the hidden file.
    QVERIFY(QFile::link(m_outside.filePath("secret.txt"), homeFile("tickets/out.txt")));
    QVERIFY(QFile::link("../.hidden/secret.txt", homeFile("tickets/innocent.txt")));
}

void tst_MailSenderHandler::init()
{
    WarningFreeTest::init();
    // A new server per test, so its recorded events start empty.
    m_server = std::make_unique<SmtpServer>(login, password);
    QVERIFY(m_server->start("plain"));
    m_parameters = {{"host", "127.0.0.1"}, {"port", m_server->port()}, {"sequrity", 0},
        {"login", login}, {"password", password}, {"sender", senderAddress}};
    m_parameterRequests = 0;
    m_robot = std::make_unique<DeviceRobot>();
    // The direct connection runs the lambda inside the handler's parameter call and returns its
    // value synchronously; any other parameter type gets an invalid QVariant.
    QObject::connect(
        m_robot->manager().data(), &IApplicationManager::parameter, m_robot->manager().data(),
        [this](const ParameterRequest &request) -> QVariant {
            if (request.type() != ParameterType::EmailParameters)
                return QVariant();
            ++m_parameterRequests;
            return m_parameters;
        },
        Qt::DirectConnection);
    m_robot->init();
    m_broker = std::make_unique<RecordingBroker>(QStringList {constants::MAIL_SENDER_RESPONSE});
    // add takes the new handler and returns it, so the raw pointer can later be passed to remove.
    m_handler = m_broker->add(new kandril::MailSenderHandler(m_robot->plugin(), m_broker->get()));
}

void tst_MailSenderHandler::cleanup()
{
    // No send outlives its test.
    m_server->stop();
    // Stopping the server first ends any send still waiting on it, as silentServer shows, so the
    // pool can drain before the broker and its handler are destroyed.
    QVERIFY(sendsEnded());
    // The broker and handler go before the robot that supplies the plugin, and the server goes
    // last.
    m_broker.reset();
    m_robot.reset();
    m_server.reset();
    WarningFreeTest::cleanup();
}

void tst_MailSenderHandler::sendsTheMail()
{
    request({{"email", recipient}, {"subject", QStringLiteral("Ваш чек")},
        {"body", QStringLiteral("Спасибо за покупку!")}, {"filename", "tickets/receipt.txt"}});
    QVERIFY(waitForReplies(1));
    QCOMPARE(m_broker->on(constants::MAIL_SENDER_RESPONSE),
        (QList<QVariantMap> {{{"status", "success"}}}));
    // The reply is published in the test's thread even though the send finished elsewhere.
    QVERIFY(m_broker->allInThisThread());

    const QList<QJsonObject> messages = m_server->events("message");
    QCOMPARE(messages.size(), 1);
    const QJsonObject mail = messages.first();
    QCOMPARE(mail.value("mailFrom").toString(), senderAddress);
    QCOMPARE(mail.value("rcptTos").toArray(), QJsonArray {recipient});
    QCOMPARE(mail.value("subject").toString(), QStringLiteral("Ваш чек"));
    const QJsonArray parts = mail.value("parts").toArray();
    // The body part comes first, then the attachment, which is named only by the file's base name.
    QCOMPARE(parts.size(), 2);
    QCOMPARE(QString::fromUtf8(payload(parts.at(0).toObject())).trimmed(),
        QStringLiteral("Спасибо за покупку!"));
    const QJsonObject attachment = parts.at(1).toObject();
    QCOMPARE(attachment.value("filename").toString(), QStringLiteral("receipt.txt"));
    QCOMPARE(payload(attachment), QByteArray("Чек № 1\r\nИтого: 300 ₽\n"));
    // Proves the mail went through an accepted login, not an open relay.
    QCOMPARE(m_server->events("auth").first().value("accepted"), QJsonValue(true));
}

void tst_MailSenderHandler::onlyARecipient()
{
    // With only a recipient given, the subject is empty and the body is the sole part, empty once
    // trimmed.
    request({{"email", recipient}});
    QVERIFY(waitForReplies(1));
    QCOMPARE(m_broker->on(constants::MAIL_SENDER_RESPONSE),
        (QList<QVariantMap> {{{"status", "success"}}}));
    const QJsonObject mail = m_server->events("message").first();
    QCOMPARE(mail.value("subject").toString(), QString());
    const QJsonArray parts = mail.value("parts").toArray();
    QCOMPARE(parts.size(), 1);
    QCOMPARE(payload(parts.at(0).toObject()).trimmed(), QByteArray());
}

// Asked for every request, also one that is dropped for want of a recipient.
void tst_MailSenderHandler::accountAskedForEveryRequest()
{
    // The mail sender warns of each failed send.
    velkaron::test::MessageCapture warnings("default");
    request({{"subject", "no recipient"}});
    // Compared with no waiting: the parameters are read synchronously on arrival, before the
    // missing recipient drops the request, and nothing is published or connected.
    QCOMPARE(m_parameterRequests, 1);
    QVERIFY(sendsEnded());
    QVERIFY(m_broker->published().isEmpty());
    QVERIFY(m_server->events("connect").isEmpty());

    // The password the host gives now, not the one before.
    m_parameters.insert("password", "wrong");
    request({{"email", recipient}});
    // A second lookup, which is why the changed password takes effect and authentication fails.
    QCOMPARE(m_parameterRequests, 2);
    QVERIFY(waitForReplies(1));
    QCOMPARE(
        m_broker->on(constants::MAIL_SENDER_RESPONSE).first().value("status"), QVariant("error"));
}

void tst_MailSenderHandler::portAsText()
{
    // The mail sender warns of each failed send.
    velkaron::test::MessageCapture warnings("default");
    // A port given as decimal text is still accepted.
    m_parameters.insert("port", QString::number(m_server->port()));
    request({{"email", recipient}});
    QVERIFY(waitForReplies(1));
    QCOMPARE(
        m_broker->on(constants::MAIL_SENDER_RESPONSE).first().value("status"), QVariant("success"));

    // Clearing makes on() show only the next reply.
    m_broker->clear();
    // A port that is not a number fails before any mail goes out, so the server's message count
    // stays at the first mail.
    m_parameters.insert("port", "abc");
    request({{"email", recipient}});
    QVERIFY(waitForReplies(1));
    QCOMPARE(
        m_broker->on(constants::MAIL_SENDER_RESPONSE).first().value("status"), QVariant("error"));
    QCOMPARE(m_server->events("message").size(), 1);
}

void tst_MailSenderHandler::senderCarriedOver()
{
    request({{"email", recipient}});
    QVERIFY(waitForReplies(1));
    // Without a sender in the parameters, the test expects the address from the earlier request to
    // be used again.
    m_parameters.remove("sender");
    request({{"email", recipient}});
    QVERIFY(waitForReplies(2));
    const QList<QJsonObject> messages = m_server->events("message");
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(1).value("mailFrom").toString(), senderAddress);
}

void tst_MailSenderHandler::failures_data()
{
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QVariantMap>("request");
    // Whether the server saw a connection.
    QTest::addColumn<bool>("connected");

    // Each row's parameters are merged over the working account; connected is false where the send
    // is refused before any socket opens.
    const QVariantMap mail {{"email", recipient}, {"subject", "Hello"}};
    QTest::newRow("wrong password") << QVariantMap {{"password", "wrong"}} << mail << true;
    QTest::newRow("closed port") << QVariantMap {{"port", closedPort()}} << mail << false;
    QTest::newRow("unknown security mode") << QVariantMap {{"sequrity", 3}} << mail << false;
    // A CR or LF in an address or subject is rejected before connecting, so the server logs no
    // connection.
    QTest::newRow("line break in the recipient")
        << QVariantMap() << QVariantMap {{"email", "visitor@example.org\r\nRCPT TO:<x@y.z>"}}
        << false;
    QTest::newRow("line break in the subject")
        << QVariantMap() << QVariantMap {{"email", recipient}, {"subject", "Hi\nBcc: x@y.z"}}
        << false;
}

void tst_MailSenderHandler::failures()
{
    // The mail sender warns of each failed send.
    velkaron::test::MessageCapture warnings("default");
    QFETCH(QVariantMap, parameters);
    QFETCH(QVariantMap, request);
    QFETCH(bool, connected);

    // Only the keys a row names are overwritten; the rest of the account stays valid.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        m_parameters.insert(it.key(), it.value());
    this->request(request);
    QVERIFY(waitForReplies(1));
    // Draining the pool and processing events gives any late second reply the chance to arrive, so
    // a size of 1 proves there is exactly one answer.
    QVERIFY(sendsEnded());
    QCoreApplication::processEvents();
    const QList<QVariantMap> replies = m_broker->on(constants::MAIL_SENDER_RESPONSE);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().value("status"), QVariant("error"));
    bool isNumber = false;
    replies.first().value("code").toString().toInt(&isNumber);
    QVERIFY(isNumber);
    // The code must be text holding an integer, not a number value.
    QCOMPARE(replies.first().value("code").userType(), int(QMetaType::QString));
    QVERIFY(!replies.first().value("text").toString().isEmpty());
    QVERIFY(m_server->events("message").isEmpty());
    QCOMPARE(m_server->events("connect").isEmpty(), !connected);
    // The error text must not echo the account password.
    QVERIFY(!replies.first().value("text").toString().contains(password));
}

void tst_MailSenderHandler::refusedAttachments_data()
{
    QTest::addColumn<QString>("filename");

    // Rows cover paths that climb out, absolute paths, links that lead outside or to hidden
    // entries, hidden names, a folder, a missing file and the empty name.
    QTest::newRow("above the home folder") << "../etc/passwd";
    QTest::newRow("up and back") << "tickets/../../etc/passwd";
    QTest::newRow("absolute, outside") << "/etc/passwd";
    QTest::newRow("link out of the home folder") << "tickets/out.txt";
    QTest::newRow("link to a hidden file") << "tickets/innocent.txt";
    QTest::newRow("hidden folder") << ".hidden/secret.txt";
    QTest::newRow("hidden file") << ".profile";
    QTest::newRow("folder") << "tickets/folder";
    QTest::newRow("missing") << "tickets/missing.txt";
    QTest::newRow("empty") << "";
}

void tst_MailSenderHandler::refusedAttachments()
{
    QFETCH(QString, filename);

    // Captures the kandril category, where the refusal is logged.
    velkaron::test::MessageCapture log("kandril");
    request({{"email", recipient}, {"filename", filename}});
    // At once: nothing goes to the server.
    QCOMPARE(m_broker->published().size(), 1);
    const QVariantMap reply = m_broker->published().first().attributes();
    QCOMPARE(reply.value("status"), QVariant("error"));
    // Code "0" marks a refusal made before any connection.
    QCOMPARE(reply.value("code"), QVariant("0"));
    QVERIFY2(reply.value("text").toString().contains('"' + filename + '"'),
        qPrintable(reply.value("text").toString()));
    // After the pool drains, there is still one reply and no connection, so no send was ever
    // started.
    QVERIFY(sendsEnded());
    QCOMPARE(m_broker->published().size(), 1);
    QVERIFY(m_server->events("connect").isEmpty());
    // The refusal is logged exactly once, and the warning quotes the requested name, like the
    // reply text.
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(
        log.warnings().first().contains('"' + filename + '"'), qPrintable(log.warnings().first()));
}

// What is sent is the file that was checked: its name swapped for a link out of the home
// after the request, before the send reads it, changes nothing.
void tst_MailSenderHandler::attachmentIsTheFileChecked()
{
    const QString name = homeFile("tickets/swapped.txt");
    QVERIFY(writeFile(name, "checked"));
    // Every thread of the pool waits, so the send waits in the pool's queue.
    QThreadPool *pool = QThreadPool::globalInstance();
    // Each pool thread blocks on the semaphore, so the queued send cannot start until the name has
    // been swapped for a link; releasing maxThreadCount permits frees them all.
    QSemaphore gate;
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&gate] { gate.acquire(); });
    request({{"email", recipient}, {"filename", "tickets/swapped.txt"}});
    QVERIFY(QFile::remove(name));
    QVERIFY(QFile::link(m_outside.filePath("secret.txt"), name));
    gate.release(pool->maxThreadCount());

    QVERIFY(waitForReplies(1));
    QCOMPARE(m_broker->on(constants::MAIL_SENDER_RESPONSE),
        (QList<QVariantMap> {{{"status", "success"}}}));
    const QJsonArray parts = m_server->events("message").first().value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(1).toObject().value("filename").toString(), QStringLiteral("swapped.txt"));
    // The payload is the original content, not the outside secret, so the content sent is not read
    // again through the swapped name.
    QCOMPARE(payload(parts.at(1).toObject()), QByteArray("checked"));
    QVERIFY(QFile::remove(name));
}

// A server that takes the connection and never answers holds no one up; once it goes, the
// request gets its one answer.
void tst_MailSenderHandler::silentServer()
{
    // The mail sender warns of each failed send.
    velkaron::test::MessageCapture warnings("default");
    // A server started in silent mode, which accepts connections but never answers.
    SmtpServer silent(login, password);
    QVERIFY(silent.start("silent"));
    m_parameters.insert("port", silent.port());
    QElapsedTimer clock;
    clock.start();
    request({{"email", recipient}});
    // request returns within a second, so a silent server does not block the caller.
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(QTest::qWaitFor([&] { return !silent.events("connect").isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    // While the server holds the connection open, there is still no reply.
    QVERIFY(m_broker->published().isEmpty());

    // Stopping it breaks the connection, and the send ends with its single error reply.
    silent.stop();
    QVERIFY(waitForReplies(1));
    QVERIFY(sendsEnded());
    QCoreApplication::processEvents();
    // Still one reply after the pool drains, so no second answer follows the error.
    QCOMPARE(m_broker->published().size(), 1);
    QCOMPARE(m_broker->published().first().attributes().value("status"), QVariant("error"));
}

void tst_MailSenderHandler::twoSends()
{
    request({{"email", recipient}, {"subject", "first"}});
    request({{"email", "second@example.org"}, {"subject", "second"}});
    QVERIFY(waitForReplies(2));
    QCOMPARE(m_broker->on(constants::MAIL_SENDER_RESPONSE),
        QList<QVariantMap>({{{"status", "success"}}, {{"status", "success"}}}));
    QStringList subjects;
    for (const QJsonObject &message : m_server->events("message"))
        subjects << message.value("subject").toString();
    // The order in which the mails reach the server is not fixed, so the subjects are sorted
    // before comparing.
    subjects.sort();
    QCOMPARE(subjects, QStringList({"first", "second"}));
}

// The mail goes all the same, unanswered; nothing touches the handler once it is gone (run
// under AddressSanitizer).
void tst_MailSenderHandler::handlerGoneMidSend()
{
    request({{"email", recipient}, {"subject", "still sent"}});
    // Removed straight after the request, while its send is still pending.
    m_broker->remove(m_handler);
    QVERIFY(QTest::qWaitFor([&] { return !m_server->events("message").isEmpty(); }, 30000));
    QVERIFY(sendsEnded());
    QCoreApplication::processEvents();
    // The removed handler publishes no reply, even though the mail arrived.
    QVERIFY(m_broker->published().isEmpty());
}

QTEST_MAIN(tst_MailSenderHandler)

#include "tst_mailsenderhandler.moc"
