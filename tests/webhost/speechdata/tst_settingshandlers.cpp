#include "application.h"
#include "applicationdata.h"
#include "applicationmanager.h"
#include "childprocess.h"
#include "formchecks.h"
#include "getenvironmenthandler.h"
#include "getsettinghandler.h"
#include "kandrilconstants.h"
#include "kandrilqueuebrocker.h"
#include "messagecapture.h"
#include "otheruname.h"
#include "pagejson.h"
#include "parameteranswers.h"
#include "plugininterface.h"
#include "recordingbroker.h"
#include "robotinfo.h"
#include "settingtexts.h"
#include "testdatabase.h"
#include "textsecrets.h"
#include "withheldsecrets.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QUrl>
#include <QtTest>
#include <qtvelkaron/boundedforlog.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::MessageCapture;
using velkaron::test::RecordingBroker;
using velkaron::test::TestDatabase;
namespace settingtexts = velkaron::test::settingtexts;

namespace {

const char mailPassword[] = "mail-secret-7f3c";
const char apiKey[] = "key-secret-91d2";
const char accessToken[] = "token-secret-55ab";

QString hostName()
{
    QProcess uname;
    uname.start(QStringLiteral("uname"), {QStringLiteral("-n")});
    uname.waitForFinished();
    return QString::fromLocal8Bit(uname.readAllStandardOutput()).trimmed();
}

// Two environment requests through a broker, each reply's page form on a line.
int printEnvironment()
{
    kandril::KandrilQueueBrocker broker;
    broker.subscribe(constants::GET_ENVIRONMENT, new kandril::GetEnvironmentHandler(&broker));
    broker.subscribe(constants::LOAD_ENVIRONMENT, [](Message reply) {
        std::printf(
            "%s\n", QJsonDocument(reply.toJson()).toJson(QJsonDocument::Compact).constData());
    });
    broker.publish(Message(constants::GET_ENVIRONMENT));
    broker.publish(Message(constants::GET_ENVIRONMENT));
    return 0;
}

} // namespace

// The robot's record read from the test's database, or ("before") never read; then the
// folder of argv[2] comes first on the PATH.
VELKARON_TEST_CHILD(environment)
{
    QCoreApplication app(argc, argv);
    if (qstrcmp(argv[1], "before") != 0) {
        QString error;
        if (!TestDatabase::configureDefaultConnection(QString(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        RobotInfo::init(QSqlDatabase::database());
    }
    qputenv("PATH", QByteArray(argv[2]) + ':' + qgetenv("PATH"));
    return printEnvironment();
}

/*
 * Robot and application parameters for the page, answered as the stand-in host answers them
 * from the robot database, secrets kept back; and the robot's identity record with the host
 * name.
 */
class tst_SettingsHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void settings_data();
    void settings();
    void entryKeysAreFresh();
    void secretsReachNeitherThePageNorTheLog_data();
    void secretsReachNeitherThePageNorTheLog();
    void secretWordsOfAKey_data();
    void secretWordsOfAKey();
    void secretsInsideValues_data();
    void secretsInsideValues();
    void textsOfEveryShape_data();
    void textsOfEveryShape();
    void textsOfTheOutsideTables_data();
    void textsOfTheOutsideTables();
    void textAfterAHost();
    void pairsOfShortWords();
    void environment();

private:
    bool addParameter(const QString &app, const QString &section, const QString &name,
        const QString &type, const QString &value);
    // The entries of the only reply, as "settings_type group name = value (JSON)", sorted.
    QStringList entries() const;
    // The page form of the value the page gets for the parameter "/service/config" holding
    // the text; false when the handler did not reply with one entry.
    bool sentText(const QString &stored, QString *sent);
    // The texts that the handler does not send as right() says, each with what it sent (the
    // first ten, and their count), the handler's log lines of each given to right().
    QStringList wrongTexts(const QList<settingtexts::SettingText> &texts,
        const std::function<bool(const settingtexts::SettingText &, const QString &sent,
            const MessageCapture &log)> &right);

    TestDatabase m_database;
    QSharedPointer<ApplicationManager> m_manager;
    std::unique_ptr<host::ParameterAnswers> m_answers;
    std::unique_ptr<PluginInterface> m_plugin;
    std::unique_ptr<RecordingBroker> m_broker;
    QStringList m_parameterRequests;
    // A host that answers every parameter of the group "service" with m_serviceValue.
    QSharedPointer<ApplicationManager> m_valueManager;
    std::unique_ptr<PluginInterface> m_valuePlugin;
    std::unique_ptr<RecordingBroker> m_valueBroker;
    QVariant m_serviceValue;
};

bool tst_SettingsHandlers::addParameter(const QString &app, const QString &section,
    const QString &name, const QString &type, const QString &value)
{
    return m_database.execute(
        QStringLiteral("insert into robotparameter (app, section, name, defaultvalue, "
                       "parametertype) select '%1', '%2', '%3', '%4', parametertypeid from "
                       "robotparametertype where parametertypename = '%5'")
            .arg(app, section, name, value, type));
}

void tst_SettingsHandlers::initTestCase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    QVERIFY(m_database.execute(QStringLiteral(
        "insert into language values (2, 'en_US');"
        "insert into robotparametertype values (1, 'string'), (3, 'bool'), (4, 'int')")));
    QVERIFY(addParameter("system", "dialog", "asrMaxFinalCount", "int", "3"));
    QVERIFY(addParameter("system", "email", "host", "string", "127.0.0.1"));
    QVERIFY(addParameter("system", "email", "port", "int", "25"));
    QVERIFY(addParameter("system", "email", "password", "string", mailPassword));
    QVERIFY(addParameter("system", "service", "apiKey", "string", apiKey));
    QVERIFY(addParameter("system", "service", "endpoint", "string", "https://example.invalid"));
    QVERIFY(addParameter("sample", "screen", "title", "string", "Museum"));
    QVERIFY(addParameter("sample", "screen", "columns", "int", "3"));
    QVERIFY(addParameter("sample", "screen", "dark", "bool", "true"));
    QVERIFY(addParameter("sample", "account", "access_TOKEN", "string", accessToken));
    QVERIFY(addParameter("sample", "account", "user", "string", "kiosk"));
    QVERIFY(addParameter("other", "screen", "title", "string", "Elsewhere"));

    m_manager = QSharedPointer<ApplicationManager>::create();
    auto data = QSharedPointer<ApplicationData>::create();
    data->setMetaData(QJsonObject {{QStringLiteral("sys_name"), QStringLiteral("sample")}});
    data->load();
    auto application = QSharedPointer<Application>::create();
    application->load(data);
    m_manager->appendApplication(application);
    m_answers = std::make_unique<host::ParameterAnswers>(m_manager.data());
    QObject::connect(
        m_manager.data(), &IApplicationManager::parameter, [this](const ParameterRequest &request) {
            m_parameterRequests
                << QStringLiteral("%1 %2").arg(int(request.type())).arg(request.name());
        });
    m_plugin = std::make_unique<PluginInterface>();
    m_plugin->init(QStringLiteral("sample"), m_manager);

    m_broker = std::make_unique<RecordingBroker>(QStringList {constants::SETTINGS_LOAD});
    m_broker->add(new kandril::GetSettingHandler(m_plugin.get(), m_broker->get()));

    m_valueManager = QSharedPointer<ApplicationManager>::create();
    QObject::connect(
        m_valueManager.data(), &IApplicationManager::parameter, m_valueManager.data(),
        [this](const ParameterRequest &request) -> QVariant {
            if (request.type() == ParameterType::SysParameterGroup && request.name() == "service")
                return QVariantMap {{"config", m_serviceValue}};
            if (request.type() == ParameterType::SysParameter
                && request.name() == "/service/config")
                return m_serviceValue;
            return QVariant();
        },
        Qt::DirectConnection);
    m_valuePlugin = std::make_unique<PluginInterface>();
    m_valuePlugin->init(QStringLiteral("sample"), m_valueManager);
    m_valueBroker = std::make_unique<RecordingBroker>(QStringList {constants::SETTINGS_LOAD});
    m_valueBroker->add(new kandril::GetSettingHandler(m_valuePlugin.get(), m_valueBroker->get()));
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
}

void tst_SettingsHandlers::init()
{
    m_broker->clear();
    m_parameterRequests.clear();
}

void tst_SettingsHandlers::cleanupTestCase()
{
    m_valueBroker.reset();
    m_valuePlugin.reset();
    m_valueManager.reset();
    m_broker.reset();
    m_plugin.reset();
    m_answers.reset();
    m_manager.reset();
}

QStringList tst_SettingsHandlers::entries() const
{
    const QList<Message> replies = m_broker->published();
    if (replies.size() != 1)
        return {QStringLiteral("%1 replies").arg(replies.size())};
    const QJsonObject page = replies.at(0).toJson();
    QStringList result;
    const QJsonObject settings = page.value("settings").toObject();
    for (auto entry = settings.constBegin(); entry != settings.constEnd(); ++entry) {
        if (!velkaron::test::isBracedUuid(entry.key()))
            result << QStringLiteral("key %1").arg(entry.key());
        const QJsonObject setting = entry->toObject();
        const QByteArray value
            = QJsonDocument(QJsonArray {setting.value("value")}).toJson(QJsonDocument::Compact);
        result << QStringLiteral("%1 %2 %3 = %4 (%5 keys)")
                      .arg(setting.value("settings_type").toString(),
                          setting.value("group").toString(), setting.value("name").toString(),
                          QString::fromUtf8(value.mid(1, value.size() - 2)))
                      .arg(setting.size());
    }
    result.sort();
    return result;
}

bool tst_SettingsHandlers::sentText(const QString &stored, QString *sent)
{
    m_serviceValue = stored;
    m_valueBroker->clear();
    m_valueBroker->request(constants::SETTINGS_GET,
        {{"settings_type", "system"}, {"group", "service"}, {"name", "config"}});
    const QList<Message> replies = m_valueBroker->published();
    if (replies.size() != 1)
        return false;
    const QVariantMap settings = replies.first().attributes().value("settings").toMap();
    if (settings.size() != 1)
        return false;
    *sent = kandril::pagejson::fromVariant(settings.first().toMap().value("value")).toString();
    return true;
}

QStringList tst_SettingsHandlers::wrongTexts(const QList<settingtexts::SettingText> &texts,
    const std::function<bool(
        const settingtexts::SettingText &, const QString &sent, const MessageCapture &log)> &right)
{
    QStringList wrong;
    MessageCapture log;
    for (const settingtexts::SettingText &text : texts) {
        log.clear();
        QString sent;
        if (!sentText(text.stored, &sent))
            sent = QStringLiteral("(no reply of one entry)");
        if (!right(text, sent, log))
            wrong << text.stored + QStringLiteral(" -> ") + sent;
    }
    if (wrong.isEmpty())
        return {};
    return QStringList {QStringLiteral("%1 wrong").arg(wrong.size())} + wrong.mid(0, 10);
}

void tst_SettingsHandlers::settings_data()
{
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QStringList>("expected");
    // The parameter requests the host got: type number and name.
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("one robot parameter")
        << QVariantMap {{"settings_type", "system"}, {"group", "dialog"},
               {"name", "asrMaxFinalCount"}}
        << QStringList({"system dialog asrMaxFinalCount = 3 (4 keys)"})
        << QStringList({"0 /dialog/asrMaxFinalCount"});
    QTest::newRow("one application parameter")
        << QVariantMap {{"settings_type", "application"}, {"group", "screen"}, {"name", "title"}}
        << QStringList({"application screen title = \"Museum\" (4 keys)"})
        << QStringList({"1 /screen/title"});
    QTest::newRow("a parameter the host does not have")
        << QVariantMap {{"settings_type", "system"}, {"group", "dialog"}, {"name", "missing"}}
        << QStringList() << QStringList({"0 /dialog/missing"});
    QTest::newRow("a group of three")
        << QVariantMap {{"settings_type", "application"}, {"group", "screen"}}
        << QStringList({"application screen columns = 3 (4 keys)",
               "application screen dark = true (4 keys)",
               "application screen title = \"Museum\" (4 keys)"})
        << QStringList({"4 screen"});
    QTest::newRow("an empty group") << QVariantMap {{"settings_type", "system"}, {"group", "none"}}
                                    << QStringList() << QStringList({"3 none"});
    QTest::newRow("type in capitals asks nothing") << QVariantMap {{"settings_type", "System"},
        {"group", "dialog"}, {"name", "asrMaxFinalCount"}}
                                                   << QStringList() << QStringList();
    QTest::newRow("no type asks nothing")
        << QVariantMap {{"group", "dialog"}, {"name", "asrMaxFinalCount"}} << QStringList()
        << QStringList();
    QTest::newRow("a name without group asks nothing") << QVariantMap {{"settings_type", "system"},
        {"name", "asrMaxFinalCount"}} << QStringList() << QStringList();
    QTest::newRow("nothing named") << QVariantMap() << QStringList() << QStringList();
}

void tst_SettingsHandlers::settings()
{
    QFETCH(QVariantMap, request);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, asked);
    m_broker->request(constants::SETTINGS_GET, request);
    QCOMPARE(entries(), expected);
    QCOMPARE(m_parameterRequests, asked);
}

void tst_SettingsHandlers::entryKeysAreFresh()
{
    const Message request(constants::SETTINGS_GET,
        {{"settings_type", "system"}, {"group", "dialog"}, {"name", "asrMaxFinalCount"}});
    m_broker->get()->publish(request);
    m_broker->get()->publish(request);
    const QList<Message> replies = m_broker->published();
    QCOMPARE(replies.size(), 2);
    const QStringList first = replies.at(0).attributes().value("settings").toMap().keys();
    const QStringList second = replies.at(1).attributes().value("settings").toMap().keys();
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QVERIFY(first != second);
    QVERIFY(replies.at(0).id() != replies.at(1).id());
    QVERIFY(replies.at(0).id() != request.id());
}

void tst_SettingsHandlers::secretsReachNeitherThePageNorTheLog_data()
{
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("keptBack");

    QTest::newRow("the mail password alone")
        << QVariantMap {{"settings_type", "system"}, {"group", "email"}, {"name", "password"}}
        << QStringList() << QStringList() << QStringList({"/email/password"});
    QTest::newRow("the mail server group")
        << QVariantMap {{"settings_type", "system"}, {"group", "email"}}
        << QStringList(
               {"system email host = \"127.0.0.1\" (4 keys)", "system email port = 25 (4 keys)"})
        << QStringList({"3 email"}) << QStringList({"/email/password"});
    QTest::newRow("an API key in mixed case")
        << QVariantMap {{"settings_type", "system"}, {"group", "service"}}
        << QStringList({"system service endpoint = \"https://example.invalid\" (4 keys)"})
        << QStringList({"3 service"}) << QStringList({"/service/apiKey"});
    QTest::newRow("an application's token")
        << QVariantMap {{"settings_type", "application"}, {"group", "account"},
               {"name", "access_TOKEN"}}
        << QStringList() << QStringList() << QStringList({"/account/access_TOKEN"});
    QTest::newRow("an application's group")
        << QVariantMap {{"settings_type", "application"}, {"group", "account"}}
        << QStringList({"application account user = \"kiosk\" (4 keys)"})
        << QStringList({"4 account"}) << QStringList({"/account/access_TOKEN"});
    for (const char *name : {"PASSWD", "client_secret", "api_key", "x-ApiKey"}) {
        QTest::addRow("%s", name) << QVariantMap {{"settings_type", "system"}, {"group", "service"},
            {"name", name}} << QStringList()
                                  << QStringList()
                                  << QStringList({QStringLiteral("/service/%1").arg(name)});
    }
}

void tst_SettingsHandlers::secretsReachNeitherThePageNorTheLog()
{
    QFETCH(QVariantMap, request);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, keptBack);
    MessageCapture log;
    m_broker->request(constants::SETTINGS_GET, request);
    QCOMPARE(entries(), expected);
    QCOMPARE(m_parameterRequests, asked);

    QStringList warnings;
    for (const QString &key : keptBack)
        warnings << QStringLiteral("GetSettingHandler: the parameter \"%1\" holds a secret and is "
                                   "not sent to the page")
                        .arg(key);
    QCOMPARE(log.warnings(), warnings);
    // The broker logged the request and the reply; no line holds a secret.
    QVERIFY(log.texts().size() >= 3);
    for (const QString &line : log.texts()) {
        for (const char *secret : {mailPassword, apiKey, accessToken})
            QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
    }
}

void tst_SettingsHandlers::secretWordsOfAKey_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("secret");

    // A run of capitals before a short secret word ends a word of its own.
    for (const char *name : {"SSLCert", "OTPCode", "AWSAuth", "JWTSecret"})
        QTest::addRow("%s", name) << "general" << name << true;
    // What the sample data, the sample pages and the dialogue module read stays readable.
    for (const char *name : {"login", "host", "port", "sender", "sequrity", "user", "username",
             "greeting", "rounds", "topics", "closing", "print", "paper", "service", "points",
             "speed", "asrMaxFinalCount", "maleSign", "timeoutResetAnchor", "interruptWords"})
        QTest::addRow("%s", name) << "general" << name << false;
    // Short secret words count as whole words only.
    for (const char *name : {"keyboard", "keyboardLayout", "spinner", "passage", "bypass",
             "compass", "author", "authorName", "monkey", "pinch", "turnkey", "concert", "certain",
             "uncertainty", "consultant", "basalt", "upward", "pwm", "signature", "useSigns"})
        QTest::addRow("%s", name) << "general" << name << false;
    // Ordinary words that end like a one-piece secret, and digits after letters that only
    // look like a secret's.
    for (const char *name : {"lowpass", "bandpass", "spin", "autoSpin", "hotkey", "hotkeys",
             "whiskey", "hockey", "alpha1", "sha1", "sha1sum", "rsaBits", "idle"})
        QTest::addRow("%s", name) << "general" << name << false;
    // A secret's word at the start or in the middle of a longer word is none; nor is it in an
    // ordinary word that ends in it.
    for (const char *name : {"secretary", "secretaryName", "SECRETARIAT", "tokenizer",
             "tokenizerMode", "tokenism", "passwordless", "assigning", "autoAssigning",
             "reassigning", "ASSIGNING", "designing", "resigning", "torchbearers", "cookiecutter"})
        QTest::addRow("%s", name) << "general" << name << false;
    QTest::newRow("a readable group") << "keyboard"
                                      << "layout" << false;

    for (const char *name : {"pass", "pwd", "pin", "private_key", "credentials", "auth", "bearer",
             "api-key", "access-key", "PIN", "userPin", "mail.pass", "db/pwd", "privateKey",
             "AccessKey", "ACCESS_KEY", "APIKey", "license_key", "key", "smtpPassword",
             "mailpassword", "password2", "pin4", "Authorization", "authToken", "oauth", "jwt",
             "otp", "creds", "client-credential", "passphrase", "passcode", "session_cookie",
             "mail pass", "pw", "db_pw", "mailPW", "totp", "totpSeed", "googletotp", "hmac",
             "webhookhmac", "salt", "hashSalt", "certificate", "clientCertificate",
             "sslcertificate", "cert", "sslCert", "client-cert", "certs", "signing", "codesigning",
             "requestSigning", "keyfile", "sslkeyfile", "KEYFILE_PATH"})
        QTest::addRow("%s", name) << "general" << name << true;
    // One-piece keys: a secret word at the end of a word, and known compounds, in any case.
    for (const char *name : {"rootpw", "smtppw", "dbpass", "adminpwd", "pincode", "sshkey",
             "privkey", "masterkey", "psk", "id_rsa", "sip_ha1", "ROOTPW", "SmtpPw", "DBPASS",
             "AdminPwd", "PinCode", "userPincode", "SSHKEY", "privKey", "MasterKeys", "WPA_PSK",
             "wifipsk", "ID_RSA", "idRsa", "id-ed25519", "SIP_HA1", "sipHa1", "ha1", "simpin",
             "rootpw2", "sshkeyPath", "passkey"})
        QTest::addRow("%s", name) << "general" << name << true;
    // A secret's word as a word, its plural, or the end of a word, however the key is
    // written.
    for (const char *name : {"passwords", "dbpassword", "rootsecret", "DBPASSWORDS", "apiTokens",
             "sessionCookies", "myCredentials", "clientSecretValue", "PASSword", "HMac",
             "TOTPvalue", "TOTPValue", "re_signing", "mainSigningKeys", "x509certificates"})
        QTest::addRow("%s", name) << "general" << name << true;
    QTest::newRow("a group of secrets") << "auth"
                                        << "user" << true;
    QTest::newRow("a group of keys") << "ssh.keys"
                                     << "user" << true;
}

// A secret is never asked for, and its refusal is the one warning.
void tst_SettingsHandlers::secretWordsOfAKey()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(bool, secret);
    MessageCapture log("kandril");
    m_broker->request(
        constants::SETTINGS_GET, {{"settings_type", "system"}, {"group", group}, {"name", name}});
    QCOMPARE(m_parameterRequests,
        secret ? QStringList() : QStringList {QStringLiteral("0 /%1/%2").arg(group, name)});
    QCOMPARE(log.warnings().size(), secret ? 1 : 0);
    QCOMPARE(m_broker->published().size(), 1);
}

void tst_SettingsHandlers::secretsInsideValues_data()
{
    QTest::addColumn<QVariant>("value");
    // The value's page JSON as sent, empty when the value is sent as it is.
    QTest::addColumn<QByteArray>("sent");
    // The places kept back: "entry PATH" for an entry left out, "text PATH" for a text sent
    // without its passwords.
    QTest::addColumn<QStringList>("keptBack");

    // Every secret below holds "hush".
    QTest::newRow("a map under a harmless key")
        << QVariant(QVariantMap {{"host", "smtp.invalid"}, {"port", 25}, {"password", "hush-1"}})
        << QByteArray(R"({"host":"smtp.invalid","port":25})")
        << QStringList {"entry /service/config/password"};
    QTest::newRow("maps in maps") << QVariant(
        QVariantMap {{"smtp",
                         QVariantMap {{"login", "robot"},
                             {"auth", QVariantMap {{"user", "robot"}, {"pass", "hush-2"}}}}},
            {"db", QVariantMap {{"name", "robot"}, {"DbPass", "hush-3"}}}})
                                  << QByteArray(
                                         R"({"db":{"name":"robot"},"smtp":{"login":"robot"}})")
                                  << QStringList {"entry /service/config/db/DbPass",
                                         "entry /service/config/smtp/auth"};
    QTest::newRow("a list of maps")
        << QVariant(QVariantList {QVariantMap {{"user", "a"}, {"rootpw", "hush-4"}},
               QVariantMap {{"user", "b"}, {"sip_ha1", "hush-5"}}, "plain", 7})
        << QByteArray(R"([{"user":"a"},{"user":"b"},"plain",7])")
        << QStringList {"entry /service/config[0]/rootpw", "entry /service/config[1]/sip_ha1"};
    QTest::newRow("lists in a hash") << QVariant(QVariantHash {{"accounts",
        QVariantList {QVariant(QVariantList {QVariantMap {{"name", "n"}, {"sshKey", "hush-6"}}})}}})
                                     << QByteArray(R"({"accounts":[[{"name":"n"}]]})")
                                     << QStringList {"entry /service/config/accounts[0][0]/sshKey"};
    QTest::newRow("a JSON object")
        << QVariant::fromValue(QJsonObject {{"ssid", "robot"}, {"WPA_PSK", "hush-7"}})
        << QByteArray(R"({"ssid":"robot"})") << QStringList {"entry /service/config/WPA_PSK"};
    QTest::newRow("a JSON document")
        << QVariant::fromValue(QJsonDocument::fromJson(R"([{"masterkey": "hush-8", "id": 1}])"))
        << QByteArray(R"([{"id":1}])") << QStringList {"entry /service/config[0]/masterkey"};
    // Texts: the secret forms of each grammar, and everyday texts sent as they are.
    const QString config = QStringLiteral("/service/config");
    for (const settingtexts::SettingText &text : settingtexts::secret()) {
        QStringList places;
        for (const QString &place : text.keptBack)
            places << place.section(' ', 0, 0) + ' ' + config + place.section(' ', 1);
        QTest::addRow("%s", text.tag) << QVariant(text.stored)
                                      << QJsonDocument(QJsonArray {text.sent})
                                             .toJson(QJsonDocument::Compact)
                                             .mid(1)
                                             .chopped(1)
                                      << places;
    }
    for (const settingtexts::SettingText &text : settingtexts::ordinary())
        QTest::addRow("%s", text.tag) << QVariant(text.stored) << QByteArray() << QStringList();
    QTest::newRow("URLs in a list in a map")
        << QVariant(QVariantMap {{"servers",
               QStringList {"https://robot:hush-13@a.invalid/x", "https://b.invalid/"}}})
        << QByteArray(R"({"servers":["https://robot@a.invalid/x","https://b.invalid/"]})")
        << QStringList {"text /service/config/servers[0]"};
    QTest::newRow("a JSON text in a map")
        << QVariant(QVariantMap {{"json", R"({"token": "hush-14", "n": 1})"}})
        << QByteArray(R"({"json":"{\"n\": 1}"})")
        << QStringList {"entry /service/config/json/token"};
    QTest::newRow("a URL as a URL")
        << QVariant(QUrl(QStringLiteral("postgresql://robot:hush-14@db.invalid/robot")))
        << QByteArray(R"("postgresql://robot@db.invalid/robot")")
        << QStringList {"text /service/config"};

    // Nothing to keep back: sent as it is.
    QTest::newRow("ordinary keys in depth")
        << QVariant(QVariantMap {{"keyboard", QVariantMap {{"layout", "ru"}, {"rows", 4}}},
               {"spin", 3}, {"monkey", QVariantList {"a", QVariantMap {{"user", "b"}}}}})
        << QByteArray() << QStringList();
    QTest::newRow("a number") << QVariant(25) << QByteArray() << QStringList();
}

// Entries whose keys name secrets are left out at every depth of a value, and texts lose the
// secret parts of the forms they hold, whether the parameter is asked for alone or with its
// group; everyday texts reach the page as they are.
void tst_SettingsHandlers::secretsInsideValues()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, keptBack);
    m_serviceValue = value;
    QStringList warnings;
    for (const QString &place : keptBack) {
        const QString kind = place.section(' ', 0, 0);
        warnings << QStringLiteral("GetSettingHandler: the %1 \"%2\" %3")
                        .arg(kind, place.section(' ', 1),
                            kind == "entry" ? "holds a secret and is not sent to the page"
                                            : "holds a password, which is not sent to the page");
    }
    warnings.sort();

    const QVariantMap alone {{"settings_type", "system"}, {"group", "service"}, {"name", "config"}};
    const QVariantMap group {{"settings_type", "system"}, {"group", "service"}};
    for (const QVariantMap &request : {alone, group}) {
        m_valueBroker->clear();
        MessageCapture log;
        m_valueBroker->request(constants::SETTINGS_GET, request);
        const QList<Message> replies = m_valueBroker->published();
        QCOMPARE(replies.size(), 1);
        const QVariantMap settings = replies.first().attributes().value("settings").toMap();
        QCOMPARE(settings.size(), 1);
        const QVariantMap entry = settings.first().toMap();
        QCOMPARE(entry.value("name").toString(), QStringLiteral("config"));
        const QJsonObject reply = replies.first().toJson();
        QVERIFY(!QJsonDocument(reply).toJson().contains("hush"));
        const QJsonValue page
            = reply.value("settings").toObject().begin()->toObject().value("value");
        const QByteArray json = QJsonDocument(QJsonArray {page}).toJson(QJsonDocument::Compact);
        if (sent.isEmpty())
            QCOMPARE(entry.value("value"), value);
        else
            QCOMPARE(json.mid(1, json.size() - 2), sent);

        QStringList given = log.warnings();
        given.sort();
        QCOMPARE(given, warnings);
        for (const QString &line : log.texts())
            QVERIFY2(!line.contains(QLatin1String("hush")), qPrintable(line));
    }
}

namespace {

// A text of about 1 MiB made of the unit, between head and tail.
QString filled(const QString &head, const QString &unit, const QString &tail = QString())
{
    return head + unit.repeated((1 << 20) / int(unit.size())) + tail;
}

} // namespace

void tst_SettingsHandlers::textsOfEveryShape_data()
{
    QTest::addColumn<QString>("stored");
    // The text sent, null when it is sent as it is.
    QTest::addColumn<QString>("sent");
    // The warnings: the places named, then the count of the others.
    QTest::addColumn<QStringList>("warnings");

    const QString text = QStringLiteral(
        "GetSettingHandler: the text \"/service/config\" holds a password, which is not sent to "
        "the page");
    QTest::newRow("pairs without values") << filled("", "pwd=;") << QString() << QStringList();
    QTest::newRow("user:password@host without a scheme")
        << filled("", "a:b@c ") << QString() << QStringList();
    QTest::newRow("a run of :") << filled("a", ":", "@c") << QString() << QStringList();
    QTest::newRow("a run of : in an authority")
        << filled("s://a", ":", "@c") << QStringLiteral("s://a@c") << QStringList {text};
    QTest::newRow("a run of sip:") << filled("", "sip:") << QString() << QStringList();
    QTest::newRow("a run of : after a SIP user")
        << filled("sip:a", ":") << QString() << QStringList();
    QTest::newRow("a run of escaped quotes")
        << filled("password=\"", "\\\"") << QStringLiteral("password=") << QStringList {text};
    const int tokens = (1 << 20) / 11;
    QTest::newRow("a query of tokens")
        << "x://h/?" + QStringLiteral("token=hush&").repeated(tokens)
        << "x://h/?" + QStringLiteral("token=&").repeated(tokens) << QStringList {text};

    QString members = QStringLiteral("\"password\":\"hush\",").repeated(100000);
    members.chop(1);
    QStringList named;
    for (int i = 0; i < 100; ++i)
        named << QStringLiteral("GetSettingHandler: the entry \"/service/config/password\" holds "
                                "a secret and is not sent to the page");
    QTest::newRow("a JSON text of 100000 secret members")
        << "{" + members + "}" << QStringLiteral("{}")
        << named
            + QStringList {"GetSettingHandler: 99900 more places in \"/service/config\" hold "
                           "secrets, which are not sent to the page"};

    // Qt's reader takes no deeper JSON; nor does the filter. The path of the place, longer than
    // a log line shows of a text, is named by its first characters and its length.
    const int depth = 1024;
    const QString deepest = QStringLiteral("{\"password\":\"hush\"}");
    const QString path = QStringLiteral("/service/config")
        + QStringLiteral("[0]").repeated(depth - 1) + "/password";
    const QString cut = QStringLiteral("... (%1 characters)").arg(path.size());
    QTest::newRow("JSON as deep as it may be")
        << QString(depth - 1, '[') + deepest + QString(depth - 1, ']')
        << QString(depth - 1, '[') + "{}" + QString(depth - 1, ']')
        << QStringList {QStringLiteral("GetSettingHandler: the entry \"%1\" holds a secret and "
                                       "is not sent to the page")
                            .arg(path.left(velkaron::logStringLength - cut.size()) + cut)};
    QTest::newRow("JSON deeper than that")
        << QString(depth, '[') + deepest + QString(depth, ']') << QString() << QStringList();

    // A path cut for the log is never cut inside a surrogate pair.
    {
        const QString emoji = QStringLiteral("\U0001F600");
        const QString head = QStringLiteral("/service/config/");
        const int length = velkaron::logStringLength + 100;
        const QString cut = QStringLiteral("... (%1 characters)").arg(length);
        const int kept = velkaron::logStringLength - int(cut.size());
        // The last unit kept is the first half of a pair.
        const QString pad((kept - 1 - int(head.size())) % 2, 'a');
        const QString key = pad + emoji.repeated((length - int(head.size() + pad.size()) - 8) / 2)
            + QStringLiteral("password");
        QCOMPARE(head.size() + key.size(), length);
        QVERIFY(key.at(kept - 1 - int(head.size())).isHighSurrogate());
        QTest::newRow("a path cut before a pair")
            << QString::fromUtf8(
                   QJsonDocument(QJsonObject {{key, "hush"}}).toJson(QJsonDocument::Compact))
            << QStringLiteral("{}")
            << QStringList {QStringLiteral("GetSettingHandler: the entry \"%1\" holds a secret "
                                           "and is not sent to the page")
                                .arg((head + key).left(kept - 1) + cut)};
    }

    // JSON texts within one another's strings are read as JSON down to a bound, each reading
    // its whole text again; a text beyond it is read by the other rules only.
    const auto nested = [](QString text, int texts) {
        for (int i = 1; i < texts; ++i) {
            text = QString::fromUtf8(
                QJsonDocument(QJsonObject {{"inner", text}}).toJson(QJsonDocument::Compact));
        }
        return text;
    };
    const QString innermost = QStringLiteral("{\"password\":\"hush\"}");
    QTest::newRow("JSON texts within strings as deep as they are read")
        << nested(innermost, kandril::maximumJsonTexts)
        << nested(QStringLiteral("{}"), kandril::maximumJsonTexts)
        << QStringList {
               QStringLiteral("GetSettingHandler: the entry \"/service/config%1/password\" "
                              "holds a secret and is not sent to the page")
                   .arg(QStringLiteral("/inner").repeated(kandril::maximumJsonTexts - 1))};
    QTest::newRow("JSON texts within strings deeper than that")
        << nested(innermost, kandril::maximumJsonTexts + 1) << QString() << QStringList();

    // A JSON text in a string is read while the text around it is: the depth bound counts the
    // objects and arrays of both.
    const auto entryWarning = [](const QString &path) {
        const QString cut = QStringLiteral("... (%1 characters)").arg(path.size());
        return QStringLiteral(
            "GetSettingHandler: the entry \"%1\" holds a secret and is not sent to the page")
            .arg(path.size() > velkaron::logStringLength
                    ? path.left(velkaron::logStringLength - cut.size()) + cut
                    : path);
    };
    // The object at the bottom of lists, depth levels in all, in a member's string of an object
    // at the bottom of lists, outer levels in all.
    const auto inDeep = [](const QString &object, int depth, int outer) {
        const QString inner = QString(depth - 1, '[') + object + QString(depth - 1, ']');
        return QString(outer - 1, '[')
            + QString::fromUtf8(
                QJsonDocument(QJsonObject {{"inner", inner}}).toJson(QJsonDocument::Compact))
            + QString(outer - 1, ']');
    };
    QTest::newRow("a JSON text in a string, the two as deep as they may be")
        << inDeep(innermost, depth - 600, 600) << inDeep("{}", depth - 600, 600)
        << QStringList {entryWarning("/service/config" + QStringLiteral("[0]").repeated(599)
               + "/inner" + QStringLiteral("[0]").repeated(depth - 601) + "/password")};
    QTest::newRow("a JSON text in a string, the two deeper than that")
        << inDeep(innermost, depth - 599, 600) << QString() << QStringList();

    // A path as long as a log line shows of a text is named whole; one longer is cut.
    for (const int length : {velkaron::logStringLength, velkaron::logStringLength + 1}) {
        const QString key
            = QString(length - int(QStringLiteral("/service/config/password").size()), 'a')
            + QStringLiteral("password");
        QTest::addRow("a path of %d characters", length)
            << QStringLiteral("{\"%1\":\"hush\"}").arg(key) << QStringLiteral("{}")
            << QStringList {entryWarning("/service/config/" + key)};
    }

    // Texts beyond the ones named are counted, each once.
    QStringList urls;
    QStringList kept;
    QStringList textWarnings;
    for (int i = 0; i < 150; ++i) {
        urls << QStringLiteral("\"ftp://robot:hush@files.example/%1\"").arg(i);
        kept << QStringLiteral("\"ftp://robot@files.example/%1\"").arg(i);
        if (i < kandril::WithheldSecrets::maximumNamed) {
            textWarnings << QStringLiteral("GetSettingHandler: the text \"/service/config[%1]\" "
                                           "holds a password, which is not sent to the page")
                                .arg(i);
        }
    }
    textWarnings << QStringLiteral("GetSettingHandler: 50 more places in \"/service/config\" "
                                   "hold secrets, which are not sent to the page");
    QTest::newRow("150 texts with passwords") << "[" + urls.join(',') + "]"
                                              << "[" + kept.join(',') + "]" << textWarnings;
}

// The shapes on which a rule that reads a text again from every candidate would take minutes:
// each is read by its grammar, and the log names the places kept back, at most
// WithheldSecrets::maximumNamed of them.
void tst_SettingsHandlers::textsOfEveryShape()
{
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    QFETCH(QStringList, warnings);
    MessageCapture log;
    QString value;
    QVERIFY(sentText(stored, &value));
    QVERIFY2(value == (sent.isNull() ? stored : sent),
        qPrintable(QStringLiteral("%1 characters: %2...").arg(value.size()).arg(value.left(60))));
    QCOMPARE(log.warnings(), warnings);
}

void tst_SettingsHandlers::textsOfTheOutsideTables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    for (const char *name : {"everyday", "secrets"}) {
        const QList<settingtexts::TableText> table = settingtexts::table(name);
        QVERIFY2(table.size() > 100, name);
        for (const settingtexts::TableText &entry : table)
            QTest::addRow("%s %s", name, qPrintable(entry.tag)) << entry.text << entry.secret;
    }
}

// The tables written from outside: everyday texts reach the page byte for byte, without a
// warning; a credential reaches neither the page nor the log, and only parts of its text are
// left out.
void tst_SettingsHandlers::textsOfTheOutsideTables()
{
    QFETCH(QString, text);
    QFETCH(QString, secret);
    MessageCapture log;
    QString sent;
    QVERIFY(sentText(text, &sent));
    if (secret.isEmpty()) {
        QCOMPARE(sent, text);
        QCOMPARE(log.warnings(), QStringList());
        return;
    }
    QVERIFY2(!sent.contains(secret), qPrintable(sent));
    QVERIFY2(settingtexts::isTextWithPartsLeftOut(text, sent), qPrintable(sent));
    QVERIFY(!log.warnings().isEmpty());
    for (const QString &line : log.texts())
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

// Running text after a link is the text's own, whatever punctuation parts the two: each text
// of the generated table comes whole, but for the digits of a port that go on with a
// password's mark up to an "@".
void tst_SettingsHandlers::textAfterAHost()
{
    const QList<settingtexts::SettingText> texts = settingtexts::textAfterHosts();
    QVERIFY(texts.size() > 5000);
    const QStringList wrong = wrongTexts(texts,
        [](const settingtexts::SettingText &text, const QString &sent, const MessageCapture &) {
            return sent == text.sent;
        });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
}

// A short word names a secret in a text's pairs and a query's names only after a word that
// says which secret: everyday names come whole, secret names lose their values, and no secret
// reaches the log.
void tst_SettingsHandlers::pairsOfShortWords()
{
    const QStringList wrong = wrongTexts(settingtexts::pairsOfShortWords(),
        [](const settingtexts::SettingText &text, const QString &sent, const MessageCapture &log) {
            const QStringList lines = log.texts();
            const bool logged = std::any_of(lines.cbegin(), lines.cend(),
                [](const QString &line) { return line.contains(QLatin1String("hush")); });
            return sent == text.sent && !logged
                && log.warnings().isEmpty() == text.keptBack.isEmpty();
        });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
}

void tst_SettingsHandlers::environment()
{
    // The handler reads the host name without starting a process: a uname that names
    // another host makes no difference.
    velkaron::test::OtherUname uname;
    QVERIFY(uname.create());

    const auto run = [&](const char *mode) {
        const velkaron::test::ChildResult child
            = velkaron::test::runChild(QStringLiteral("environment"),
                {QString::fromLatin1(mode), uname.folder()}, m_database.environment());
        if (!child.finished || child.exitCode != 0)
            qWarning() << child.standardError;
        return QString::fromUtf8(child.standardOutput).split('\n', Qt::SkipEmptyParts);
    };
    const QString nullUuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    const QJsonObject unknown {{"uuid_robot", nullUuid}, {"uuid_owner", nullUuid}, {"name", ""},
        {"id", hostName()}, {"date_of_creation", ""}};

    for (const char *mode : {"before", "without a row"}) {
        const QStringList replies = run(mode);
        QCOMPARE(replies.size(), 2);
        const QJsonObject reply = QJsonDocument::fromJson(replies.at(0).toUtf8()).object();
        QCOMPARE(reply.value("type").toString(), constants::LOAD_ENVIRONMENT);
        QCOMPARE(reply.value("environment").toObject(), unknown);
    }

    QVERIFY(m_database.execute(
        QStringLiteral("insert into robot values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01', '%1', "
                       "'6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02', 'Velka-1', "
                       "'2024-03-01 09:30:00', true)")
            .arg(hostName())));
    const QStringList replies = run("with the row");
    QCOMPARE(replies.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(replies.at(0).toUtf8()).object();
    const QJsonObject second = QJsonDocument::fromJson(replies.at(1).toUtf8()).object();
    QCOMPARE(first.value("environment").toObject(),
        (QJsonObject {{"uuid_robot", "{6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01}"},
            {"uuid_owner", "{6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02}"}, {"name", "Velka-1"},
            {"id", hostName()}, {"date_of_creation", "2024-03-01T09:30:00"}}));
    QCOMPARE(second.value("environment"), first.value("environment"));
    QVERIFY(velkaron::test::isBracedUuid(first.value("id").toString()));
    QVERIFY(first.value("id") != second.value("id"));
}

VELKARON_TEST_MAIN(tst_SettingsHandlers)
#include "tst_settingshandlers.moc"
