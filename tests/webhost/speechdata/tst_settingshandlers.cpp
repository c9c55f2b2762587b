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
#include "parameteranswers.h"
#include "plugininterface.h"
#include "recordingbroker.h"
#include "robotinfo.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QtTest>

#include <cstdio>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::MessageCapture;
using velkaron::test::RecordingBroker;
using velkaron::test::TestDatabase;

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
    void environment();

private:
    bool addParameter(const QString &app, const QString &section, const QString &name,
        const QString &type, const QString &value);
    // The entries of the only reply, as "settings_type group name = value (JSON)", sorted.
    QStringList entries() const;

    TestDatabase m_database;
    QSharedPointer<ApplicationManager> m_manager;
    std::unique_ptr<host::ParameterAnswers> m_answers;
    std::unique_ptr<PluginInterface> m_plugin;
    std::unique_ptr<RecordingBroker> m_broker;
    QStringList m_parameterRequests;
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
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
}

void tst_SettingsHandlers::init()
{
    m_broker->clear();
    m_parameterRequests.clear();
}

void tst_SettingsHandlers::cleanupTestCase()
{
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
