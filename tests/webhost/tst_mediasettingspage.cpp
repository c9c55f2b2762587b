#include "entryswapper.h"
#include "eventloopwatch.h"
#include "formchecks.h"
#include "handlerbench.h"
#include "heapinuse.h"
#include "kandrilconstants.h"
#include "localhttpserver.h"
#include "mediahome.h"
#include "messagecapture.h"
#include "otheruname.h"
#include "pagebench.h"
#include "robotbench.h"
#include "settingtexts.h"
#include "webenginetestmain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMediaPlayer>
#include <QSysInfo>
#include <QtTest>

#include <limits>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace constants = kandril::constants;
namespace mediahome = velkaron::test::mediahome;
using velkaron::test::MessageCapture;
using velkaron::test::PageDriver;

namespace {

// The robot's parameters as the host answers them, secrets among them.
const QVariantMap emailGroup {{"host", "127.0.0.1"}, {"port", 25}, {"sequrity", 0},
    {"sender", "robot@velkaron.invalid"}, {"login", "robot"}, {"password", "m4il-Pa55"}};
const QVariantMap serviceGroup {{"endpoint", "https://example.invalid"}, {"api-key", "key-4f1e"},
    {"access-key", "access-9c2d"}, {"private_key", "private-77b0"}, {"auth", "auth-12aa"},
    {"pin", "7391"}, {"bearer", "bearer-e5d1"}, {"pwd", "pwd-0c3b"},
    {"credentials", "credentials-a8f2"}, {"pass", "pass-61d9"}, {"pw", "pw-3e8a"},
    {"totp", "totp-9f01"}, {"hmac", "hmac-52c7"}, {"salt", "salt-d4b6"},
    {"clientCertificate", "certificate-1a93"}, {"cert", "cert-7e2f"}, {"signing", "signing-c0d8"},
    {"keyfile", "keyfile-68ab"}, {"rootpw", "rootpw-4b7e"}, {"smtppw", "smtppw-90c1"},
    {"dbpass", "dbpass-2d5f"}, {"adminpwd", "adminpwd-e613"}, {"pincode", "pincode-7a08"},
    {"sshkey", "sshkey-c94d"}, {"privkey", "privkey-31fa"}, {"masterkey", "masterkey-8e26"},
    {"psk", "psk-05b9"}, {"id_rsa", "id_rsa-d7c4"}, {"sip_ha1", "sip_ha1-6f13"}};
// Secrets inside the values of harmless names.
const QVariantMap relayGroup {
    {"smtp",
        QVariantMap {{"host", "127.0.0.1"}, {"password", "relay-5c2e"},
            {"login", QVariantMap {{"user", "robot"}, {"AdminPwd", "relay-a947"}}}}},
    {"accounts",
        QVariantList {QVariantMap {{"user", "a"}, {"SSHKey", "relay-0d61"}},
            QVariantMap {{"user", "b"}, {"token", "relay-7b38"}}}},
    {"server", "smtp://robot:relay-e2f0@127.0.0.1:25/"}};
const QStringList secretValues {"m4il-Pa55", "key-4f1e", "access-9c2d", "private-77b0", "auth-12aa",
    "7391", "bearer-e5d1", "pwd-0c3b", "credentials-a8f2", "pass-61d9", "pw-3e8a", "totp-9f01",
    "hmac-52c7", "salt-d4b6", "certificate-1a93", "cert-7e2f", "signing-c0d8", "keyfile-68ab",
    "rootpw-4b7e", "smtppw-90c1", "dbpass-2d5f", "adminpwd-e613", "pincode-7a08", "sshkey-c94d",
    "privkey-31fa", "masterkey-8e26", "psk-05b9", "id_rsa-d7c4", "sip_ha1-6f13", "relay-"};
// Texts under ordinary names ("text0", "text1", ...): the everyday ones, then the secret forms
// of each grammar, then a long connection string.
QList<velkaron::test::settingtexts::SettingText> settingTexts()
{
    namespace settingtexts = velkaron::test::settingtexts;
    const int pairs = 100000;
    return settingtexts::ordinary() + settingtexts::secret()
        + QList<settingtexts::SettingText> {{"a long connection string",
            "host=db " + QStringLiteral("pwd=;").repeated(pairs) + " password=hush-long",
            "host=db " + QStringLiteral("pwd=;").repeated(pairs) + " password=",
            {QStringLiteral("text")}}};
}

/*
 * The message without its random ids, either of which may hold the digits of the PIN: its
 * own id, and the braced uuids that key its settings (the entries stay, in a list).
 */
QJsonObject withoutRandomIds(QJsonObject message)
{
    message.remove(QStringLiteral("id"));
    const QJsonValue settings = message.value(QStringLiteral("settings"));
    if (settings.isObject()) {
        QJsonArray entries;
        for (const QJsonValue &entry : settings.toObject())
            entries.append(entry);
        message.insert(QStringLiteral("settings"), entries);
    }
    return message;
}

QString textName(int index)
{
    return QStringLiteral("text%1").arg(index);
}

// The tables written from outside the project, under the names "table0", "table1", ...
QList<velkaron::test::settingtexts::TableText> tableTexts()
{
    namespace settingtexts = velkaron::test::settingtexts;
    return settingtexts::table("everyday") + settingtexts::table("secrets");
}

QString tableName(int index)
{
    return QStringLiteral("table%1").arg(index);
}

QVariantMap textGroup()
{
    QVariantMap group;
    const auto texts = settingTexts();
    for (int i = 0; i < texts.size(); ++i)
        group.insert(textName(i), texts.at(i).stored);
    const auto tables = tableTexts();
    for (int i = 0; i < tables.size(); ++i)
        group.insert(tableName(i), tables.at(i).text);
    return group;
}

const QMap<QString, QVariantMap> parameterGroups {{"email", emailGroup}, {"service", serviceGroup},
    {"relay", relayGroup}, {"texts", textGroup()}};

QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

/*
 * What a page names, tried as its author would try it through the host widget with the
 * default handler set: the sound files of SIP calls and the media of the player (only files
 * of the robot's home, the player also http(s) streams; a FIFO never opened), the robot's
 * parameters (secrets kept back whatever their spelling) and the environment (the host name
 * read without a process). A sound's name swapped for a FIFO by a local process never holds
 * the host, nor does a flood of one settings request, which leaves no memory behind.
 */
class tst_MediaSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sipPlaysSoundFilesOfTheHomeOnly_data();
    void sipPlaysSoundFilesOfTheHomeOnly();
    void thePlayerPlaysFilesOfTheHomeAndStreams_data();
    void thePlayerPlaysFilesOfTheHomeAndStreams();
    void thePlayerRefusesOtherMedia_data();
    void thePlayerRefusesOtherMedia();
    void aSwappedSoundNeverHoldsTheHost_data();
    void aSwappedSoundNeverHoldsTheHost();
    void settingsKeepSecretsBack_data();
    void settingsKeepSecretsBack();
    void textsReachThePageByTheirGrammar_data();
    void textsReachThePageByTheirGrammar();
    void theEnvironmentNamesTheHostWithoutAProcess();
    void aFloodOfSettingsRequestsKeepsNothing();

private:
    // Sends from the page and waits for the call to return; false when it did not.
    bool send(const QJsonObject &request);
    // The messages on the topic the page received so far.
    QList<QJsonObject> received(const QString &topic);
    QStringList robotRequests() const { return velkaron::test::requestTexts(m_host.requests()); }

    velkaron::test::LocalHttpServer m_http;
    std::unique_ptr<velkaron::test::PluginBench> m_robot;
    StandinPluginHost m_host;
    std::unique_ptr<velkaron::test::ModuleBench> m_dialogue;
    std::unique_ptr<velkaron::test::PageBench> m_page;
};

void tst_MediaSettingsPage::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));
    QVERIFY(mediahome::create());
    QFile tone(mediahome::sipFolder() + QStringLiteral("/hello.wav"));
    QVERIFY(tone.open(QIODevice::ReadOnly));
    QVERIFY(m_http.listen());
    m_http.route("/hello.wav", velkaron::test::HttpResponse::ok(tone.readAll(), "audio/x-wav"));

    m_robot = std::make_unique<velkaron::test::PluginBench>();
    QObject::connect(
        m_robot->manager.data(), &IApplicationManager::parameter, m_robot->manager.data(),
        [](const ParameterRequest &request) -> QVariant {
            const QString name = request.name();
            switch (request.type()) {
            case ParameterType::SysParameterGroup:
                return parameterGroups.contains(name) ? QVariant(parameterGroups.value(name))
                                                      : QVariant();
            case ParameterType::SysParameter:
                return parameterGroups.value(name.section('/', 1, 1)).value(name.section('/', 2));
            default:
                return QVariant();
            }
        },
        Qt::DirectConnection);
    m_host.attach(m_robot->plugin.get());
    m_dialogue = std::make_unique<velkaron::test::ModuleBench>();
    m_page = std::make_unique<velkaron::test::PageBench>();
    m_page->widget.defaultHandlers(m_robot->plugin.get(), m_dialogue->module.get());
    QVERIFY(m_page->open());
}

void tst_MediaSettingsPage::cleanupTestCase()
{
    m_page.reset();
    m_dialogue.reset();
    m_host.attach(nullptr);
    m_robot.reset();
}

void tst_MediaSettingsPage::init()
{
    const int stop
        = m_page->page.send(QJsonObject {{"type", constants::PLAY_EXTERNAL}, {"stop", true}});
    QVERIFY(m_page->page.waitForReturn(stop));
    m_page->page.clearRecord();
    m_host.requests().clear();
}

bool tst_MediaSettingsPage::send(const QJsonObject &request)
{
    return m_page->page.waitForReturn(m_page->page.send(request));
}

QList<QJsonObject> tst_MediaSettingsPage::received(const QString &topic)
{
    QList<QJsonObject> messages;
    for (const QJsonObject &message : m_page->page.received()) {
        if (message.value("type").toString() == topic)
            messages << message;
    }
    return messages;
}

void tst_MediaSettingsPage::sipPlaysSoundFilesOfTheHomeOnly_data()
{
    QTest::addColumn<QString>("name");
    // The file the console client gets; empty: both commands refused.
    QTest::addColumn<QString>("played");

    QTest::newRow("in the sip folder") << "hello.wav" << mediahome::sipFolder() + "/hello.wav";
    QTest::newRow("absolute, in the home") << mediahome::sipFolder() + "/greetings/welcome.wav"
                                           << mediahome::sipFolder() + "/greetings/welcome.wav";
    QTest::newRow("the robot's own files") << "~/.velkaron/secret.wav" << QString();
    QTest::newRow("the system's passwords") << "../../etc/shadow" << QString();
    QTest::newRow("absolute, outside the home") << mediahome::outsideFile() << QString();
    QTest::newRow("a link leading out") << "outside.wav" << QString();
    QTest::newRow("a FIFO") << "fifo.wav" << QString();
    QTest::newRow("a console command after the name") << "hello.wav\r\nterminate" << QString();
}

void tst_MediaSettingsPage::sipPlaysSoundFilesOfTheHomeOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, played);
    MessageCapture log("kandril");
    QVERIFY(send(QJsonObject {{"type", constants::SIP_CONTROL}, {"call_with_file_start", true},
        {"play_file", true}, {"call_stop", true}, {"phone_number", "100"}, {"file_path", name}}));

    QStringList requests;
    if (!played.isEmpty()) {
        requests << QStringLiteral("signalSipCallWithWav(\"100\", \"%1\")").arg(played)
                 << QStringLiteral("signalSipPlayWav(\"%1\")").arg(played);
    }
    requests << "signalSipHangup()";
    QCOMPARE(robotRequests(), requests);
    QCOMPARE(log.warnings().size(), played.isEmpty() ? 2 : 0);
    QVERIFY(m_page->page.received().isEmpty());
}

void tst_MediaSettingsPage::thePlayerPlaysFilesOfTheHomeAndStreams_data()
{
    QTest::addColumn<QUrl>("url");

    QTest::newRow("a file of the home")
        << QUrl::fromLocalFile(mediahome::sipFolder() + QStringLiteral("/hello.wav"));
    QTest::newRow("a stream over http") << m_http.url(QStringLiteral("/hello.wav"));
}

void tst_MediaSettingsPage::thePlayerPlaysFilesOfTheHomeAndStreams()
{
    QFETCH(QUrl, url);
    const QJsonObject play {
        {"type", constants::PLAY_EXTERNAL}, {"url", url.toString()}, {"volume", 30}};
    QVERIFY(send(play));
    QStringList statuses;
    const auto ended = [&] {
        statuses.clear();
        for (const QJsonObject &event : received(constants::PLAY_STATUS))
            statuses << event.value("status").toString();
        return statuses.contains("StoppedState") || statuses.contains("error");
    };
    if (!QTest::qWaitFor(ended, 30000) && statuses == QStringList {"PlayingState"}) {
        // On a machine loaded far beyond its processors, GStreamer now and then leaves a
        // stream's pipeline prerolled on its way to playing, for good (Qt's pause for buffering
        // meeting the pipeline's own change to playing): the handler asked for the right
        // thing, so it is asked once more.
        QWARN("the media back end never started the stream; it is played again");
        QVERIFY(send(QJsonObject {{"type", constants::PLAY_EXTERNAL}, {"stop", true}}));
        QVERIFY2(QTest::qWaitFor(ended, 30000), qPrintable(statuses.join(' ')));
        m_page->page.clearRecord();
        QVERIFY(send(play));
    }
    QVERIFY2(QTest::qWaitFor(ended, 30000), qPrintable(statuses.join(' ')));
    QCOMPARE(statuses, (QStringList {"PlayingState", "EndOfMedia", "StoppedState"}));
}

void tst_MediaSettingsPage::thePlayerRefusesOtherMedia_data()
{
    QTest::addColumn<QString>("url");

    const auto file = [](const QString &path) { return QUrl::fromLocalFile(path).toString(); };
    QTest::newRow("a FIFO") << file(mediahome::sipFolder() + "/fifo.wav");
    QTest::newRow("the system's passwords") << "file:///etc/shadow";
    QTest::newRow("the robot's own files") << file(mediahome::home() + "/.velkaron/secret.wav");
    QTest::newRow("a link leading out") << file(mediahome::sipFolder() + "/outside.wav");
    QTest::newRow("ftp") << "ftp://127.0.0.1/hello.wav";
    QTest::newRow("a pipeline writing a file")
        << "gst-pipeline: audiotestsrc num-buffers=20 ! wavenc ! filesink location="
            + mediahome::home() + "/written.wav";
}

// With the error event at once; nothing is opened or written, and the page goes on.
void tst_MediaSettingsPage::thePlayerRefusesOtherMedia()
{
    QFETCH(QString, url);
    mediahome::FifoWatch fifo;
    MessageCapture log("kandril");
    QVERIFY(send(QJsonObject {{"type", constants::PLAY_EXTERNAL}, {"url", url}}));

    const QList<QJsonObject> events = received(constants::PLAY_STATUS);
    QCOMPARE(events.size(), 1);
    QVERIFY2(events.first().value("status") == "error" && events.first().value("error") == 1
            && events.first().value("error_description").toString().startsWith("refused: "),
        qPrintable(text(events.first())));
    QCOMPARE(log.warnings().size(), 1);
    QCOMPARE(fifo.readers(), 0);
    QVERIFY(!QFile::exists(mediahome::home() + "/written.wav"));
    QVERIFY(send(QJsonObject {{"type", constants::SIP_CONTROL}, {"call_stop", true}}));
    QCOMPARE(robotRequests(), QStringList {"signalSipHangup()"});
}

void tst_MediaSettingsPage::aSwappedSoundNeverHoldsTheHost_data()
{
    QTest::addColumn<bool>("inReplica");
    QTest::newRow("the page's player") << false;
    QTest::newRow("a replica's sound") << true;
}

// A local process swaps a sound's name between the file and a FIFO without a writer while the
// page has it played: each request plays the file that was checked or is refused, and the
// host's event loop goes on. Should a player block in opening the FIFO, a thread opens its
// other end after seconds: the test then fails instead of hanging.
void tst_MediaSettingsPage::aSwappedSoundNeverHoldsTheHost()
{
    QFETCH(bool, inReplica);
    const QString song = Locations::path(Locations::Music) + QStringLiteral("/song.wav");
    const QString fifo = Locations::path(Locations::Music) + QStringLiteral("/song-fifo");
    if (!QFileInfo::exists(song)) {
        QVERIFY(velkaron::test::makeTone(song, 0.2));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }
    const QList<QByteArray> names {QFile::encodeName(song), QFile::encodeName(fifo)};
    velkaron::test::EventLoopWatch watch(
        [names] {
            for (const QByteArray &name : names) {
                // Without a reader blocked in its opening this fails at once (ENXIO).
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        },
        3000);
    auto *modulePlayer = m_dialogue->module->findChild<QMediaPlayer *>();
    QSignalSpy moduleStates(modulePlayer, &QMediaPlayer::stateChanged);
    // The refusals' warnings.
    MessageCapture log;
    const QJsonObject request = inReplica
        ? QJsonObject {{"type", constants::SAY},
            {"replica", QJsonObject {{"text", "Песня"}, {"actions", "[play:song.wav&nowait]"}}}}
        : QJsonObject {{"type", constants::PLAY_EXTERNAL},
            {"url", QUrl::fromLocalFile(song).toString()}, {"volume", 0}};
    // What the requests met: the file, played, or the FIFO, refused.
    const auto played = [&] {
        QStringList states;
        for (const QJsonObject &event : received(constants::PLAY_STATUS))
            states << event.value("status").toString();
        for (const QVariantList &state : qAsConst(moduleStates)) {
            if (state.value(0).value<QMediaPlayer::State>() == QMediaPlayer::PlayingState)
                states << QStringLiteral("the module's PlayingState");
        }
        return states;
    };
    const QString playing = inReplica ? "the module's PlayingState" : "PlayingState";
    const auto metBoth = [&] { return played().contains(playing) && !log.warnings().isEmpty(); };
    // Each request meets what the swaps left: on a busy machine the swapper may be off the
    // processor for many requests in a row, each meeting the same entry (a replica's sound is
    // checked twice, and plays only when both checks meet the file). Beyond the first 30,
    // requests go on until both the file and the FIFO were met.
    velkaron::test::EntrySwapper swapper({{song, fifo}}, std::numeric_limits<int>::max());
    swapper.start();
    for (int sent = 0; sent < 2000 && watch.longestHold() < 1000 && (sent < 30 || !metBoth());
         ++sent)
        QVERIFY(send(request));
    swapper.stop();

    QVERIFY2(watch.longestHold() < 1000,
        qPrintable(QStringLiteral("the event loop was held %1 ms, freed %2 times")
                       .arg(watch.longestHold())
                       .arg(watch.rescues())));
    QCOMPARE(swapper.failures(), 0);
    // Some requests met the file, some the FIFO.
    QVERIFY2(played().contains(playing), qPrintable(played().join(' ')));
    QVERIFY(!log.warnings().isEmpty());
}

void tst_MediaSettingsPage::settingsKeepSecretsBack_data()
{
    QTest::addColumn<QJsonObject>("request");
    // The names the reply gives, sorted.
    QTest::addColumn<QStringList>("names");

    using velkaron::test::json;
    QTest::newRow("the mail server")
        << json(R"({"type": "system.settings.get", "settings_type": "system", "group": "email"})")
        << QStringList {"host", "login", "port", "sender", "sequrity"};
    QTest::newRow("a service") << json(R"({"type": "system.settings.get", "settings_type": "system",
               "group": "service"})")
                               << QStringList {"endpoint"};
    QTest::newRow("the mail login") << json(
        R"({"type": "system.settings.get", "settings_type": "system", "group": "email",
               "name": "login"})") << QStringList {"login"};
    QTest::newRow("a relay with secrets inside")
        << json(R"({"type": "system.settings.get", "settings_type": "system", "group": "relay"})")
        << QStringList {"accounts", "server", "smtp"};
    QTest::newRow("the relay's server") << json(
        R"({"type": "system.settings.get", "settings_type": "system", "group": "relay",
               "name": "server"})") << QStringList {"server"};
    for (auto secret = serviceGroup.constBegin(); secret != serviceGroup.constEnd(); ++secret) {
        if (secret.key() == "endpoint")
            continue;
        QTest::addRow("%s alone", qPrintable(secret.key())) << QJsonObject {
            {"type", constants::SETTINGS_GET}, {"settings_type", "system"}, {"group", "service"},
            {"name", secret.key()}} << QStringList();
    }
}

// Nothing the page received holds a secret.
void tst_MediaSettingsPage::settingsKeepSecretsBack()
{
    QFETCH(QJsonObject, request);
    QFETCH(QStringList, names);
    QVERIFY(send(request));
    const QList<QJsonObject> replies = received(constants::SETTINGS_LOAD);
    QCOMPARE(replies.size(), 1);
    QStringList given;
    const QJsonObject settings = replies.first().value("settings").toObject();
    for (const QJsonValue &setting : settings)
        given << setting.toObject().value("name").toString();
    given.sort();
    QCOMPARE(given, names);
    for (const QJsonObject &received : m_page->page.received()) {
        const QJsonObject message = withoutRandomIds(received);
        for (const QString &secret : secretValues)
            QVERIFY2(!text(message).contains(secret), qPrintable(text(message)));
    }
}

void tst_MediaSettingsPage::textsReachThePageByTheirGrammar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    // The text the page is to get; null where only the secret's parts are to be left out.
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("secret");
    const auto texts = settingTexts();
    for (int i = 0; i < texts.size(); ++i) {
        QTest::addRow("%s", texts.at(i).tag)
            << textName(i) << texts.at(i).stored << texts.at(i).sent << QStringLiteral("hush");
    }
    const auto tables = tableTexts();
    QVERIFY(tables.size() > 200);
    for (int i = 0; i < tables.size(); ++i) {
        const auto &entry = tables.at(i);
        QTest::addRow("table %s", qPrintable(entry.tag))
            << tableName(i) << entry.text << (entry.secret.isEmpty() ? entry.text : QString())
            << entry.secret;
    }
}

// Everyday texts reach the page byte for byte; the secret forms without their secret parts,
// and nothing else of them changed. No secret reaches the page, nor the robot's log, whose
// lines of the page's messages are on here.
void tst_MediaSettingsPage::textsReachThePageByTheirGrammar()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    QFETCH(QString, secret);
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
    const auto debugOff = qScopeGuard(
        [] { QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false")); });
    MessageCapture log;
    QVERIFY(send(QJsonObject {{"type", constants::SETTINGS_GET}, {"settings_type", "system"},
        {"group", "texts"}, {"name", name}}));
    const QList<QJsonObject> replies = received(constants::SETTINGS_LOAD);
    QCOMPARE(replies.size(), 1);
    const QJsonObject settings = replies.first().value("settings").toObject();
    QCOMPARE(settings.size(), 1);
    const QString value = settings.begin()->toObject().value("value").toString();
    if (sent.isNull())
        QVERIFY2(
            velkaron::test::settingtexts::isTextWithPartsLeftOut(stored, value), qPrintable(value));
    else if (sent.size() > 1000)
        QVERIFY2(value == sent, qPrintable(QStringLiteral("%1 characters").arg(value.size())));
    else
        QCOMPARE(value, sent);
    if (secret.isEmpty())
        return;
    QVERIFY2(!text(replies.first()).contains(secret), qPrintable(text(replies.first()).left(1000)));
    QVERIFY(!log.texts().isEmpty());
    for (const QString &line : log.texts())
        QVERIFY2(!line.contains(secret), qPrintable(line.left(1000)));
}

void tst_MediaSettingsPage::theEnvironmentNamesTheHostWithoutAProcess()
{
    velkaron::test::OtherUname uname;
    QVERIFY(uname.create());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(uname.folder()) + ':' + path);

    const bool sent = send(QJsonObject {{"type", constants::GET_ENVIRONMENT}});
    qputenv("PATH", path);
    QVERIFY(sent);
    const QList<QJsonObject> replies = received(constants::LOAD_ENVIRONMENT);
    QCOMPARE(replies.size(), 1);
    const QJsonObject environment = replies.first().value("environment").toObject();
    QCOMPARE(environment.value("id").toString(), QSysInfo::machineHostName());
    QCOMPARE(environment.keys(),
        (QStringList {"date_of_creation", "id", "name", "uuid_owner", "uuid_robot"}));
}

// A page sends one request 2000 times at once and logs each reply it gets with log_json, as a
// page that logs what it receives does: every request is answered alike and logged, with the
// same warnings each, and neither the replies nor the page's log lines hold a secret. The
// event loop is never held much longer than by one request alone (by the thread's own work and
// waits: a busy machine's holds, while the thread waits for a processor, are left out), and
// what the process's allocations hold comes back to where it was.
void tst_MediaSettingsPage::aFloodOfSettingsRequestsKeepsNothing()
{
    const int requests = 2000;
    const QJsonObject request {
        {"type", constants::SETTINGS_GET}, {"settings_type", "system"}, {"group", "relay"}};
    QVERIFY(m_page->page
                .evaluate(QStringLiteral(R"(
        (function () {
            window.flood = {replies: new Set(), loads: 0, returned: 0};
            window.flood.logReply = function (message) {
                if (message.type !== "system.settings.load")
                    return;
                ++window.flood.loads;
                const entries = Object.values(message.settings);
                entries.sort((a, b) => a.name < b.name ? -1 : 1);
                window.flood.replies.add(JSON.stringify(entries));
                window.bridge.log_json("settings", message);
            };
            window.bridge.message.connect(window.flood.logReply);
            return true;
        })())"))
                .toBool());
    const auto disconnect = qScopeGuard([&] {
        m_page->page.evaluate("window.bridge.message.disconnect(window.flood.logReply); true");
    });
    const auto flood = [&](const char *expression) {
        return m_page->page.evaluate(QStringLiteral("window.flood.%1").arg(expression));
    };
    // The page's log lines, among the dialogue module's own lines of that category.
    const auto pageLog = [](const MessageCapture &log) {
        return log.texts("default").filter(QRegularExpression(QStringLiteral("^\"settings\" ")));
    };

    MessageCapture log;
    velkaron::test::EventLoopWatch watch;
    QVERIFY(send(request));
    QVERIFY(PageDriver::waitFor([&] { return pageLog(log).size() == 1; }, 60000));
    const qint64 alone = watch.longestOwnHold();
    const QStringList warnings = log.warnings();
    QVERIFY(!warnings.isEmpty());
    m_page->page.clearRecord();
    log.clear();
    const qint64 heapBefore = velkaron::test::heapInUse();

    watch.restart();
    QVERIFY(m_page->page
                .evaluate(QStringLiteral(R"(
        (function () {
            for (let i = 0; i < %1; ++i)
                window.bridge.sendMessage(%2, function () { ++window.flood.returned; });
            return true;
        })())")
                              .arg(requests)
                              .arg(text(request)))
                .toBool());
    QVERIFY2(PageDriver::waitFor(
                 [&] {
                     return flood("returned").toInt() == requests
                         && pageLog(log).size() == requests;
                 },
                 240000),
        qPrintable(QStringLiteral("%1 returned, %2 logged")
                       .arg(flood("returned").toInt())
                       .arg(pageLog(log).size())));
    // Without the waits for a processor, which a busy machine makes as long as it likes.
    const qint64 longestHold = watch.longestOwnHold();

    QCOMPARE(flood("loads").toInt(), requests + 1);
    QCOMPARE(flood("replies.size").toInt(), 1);
    const QString reply = flood("replies.values().next().value").toString();
    QVERIFY(reply.contains("smtp://robot@127.0.0.1:25/"));
    QCOMPARE(log.warnings().size(), requests * warnings.size());
    for (const QString &warning : warnings)
        QCOMPARE(log.count(warning), requests);
    // The random ids and keys may hold the digits of the PIN.
    static const QRegularExpression uuid(QStringLiteral("\\{[-0-9a-f]{36}\\}"));
    for (QString line : pageLog(log) + QStringList {reply}) {
        line.remove(uuid);
        for (const QString &secret : secretValues)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    QVERIFY2(longestHold < 2 * alone + 1000,
        qPrintable(QStringLiteral("%1 ms, one request alone %2 ms").arg(longestHold).arg(alone)));
    log.clear();
    m_page->page.clearRecord();
    // A few hundred KiB stay in the engine's queues, grown for the flood and kept for the next.
    const qint64 kept = velkaron::test::heapInUse() - heapBefore;
    QVERIFY2(kept < 2 << 20, qPrintable(QStringLiteral("%1 bytes kept").arg(kept)));
}

VELKARON_WEBENGINE_TEST_MAIN(tst_MediaSettingsPage, [] {})

#include "tst_mediasettingspage.moc"
