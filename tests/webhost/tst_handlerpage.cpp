#include "databasedefaults.h"
#include "devicebench.h"
#include "formchecks.h"
#include "handlerbench.h"
#include "kandrilconstants.h"
#include "mediafiles.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "robotbench.h"
#include "robotinfo.h"
#include "smtpserver.h"
#include "sounddevices.h"
#include "standindispenser.h"
#include "standinkeyboard.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinscanner.h"
#include "standinusersdatabase.h"
#include "statisticeventhandler.h"
#include "testdatabase.h"
#include "testpictures.h"
#include "webenginetestmain.h"
#include "writerprocess.h"

#include <qtvelkaron/locations.h>

#include <QDir>
#include <QImage>
#include <QSysInfo>
#include <QtTest>

#include <memory>

namespace constants = kandril::constants;
using velkaron::test::dataUrlPicture;
using velkaron::test::DeviceRobot;
using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::PageBench;
using velkaron::test::PageDriver;

namespace {

const QString login = QStringLiteral("robot");
const QString password = QStringLiteral("m4il-Pa55");
const QString cameraArea = QStringLiteral("ImageSharedMemory");

// What the page got for one request.
struct Exchange
{
    QList<QJsonObject> replies;
    // How many of them the page had before its sendMessage call returned.
    int beforeReturn = 0;
    bool returned = false;
};

// Every attribute of `expected` is in the reply with that value; objects may hold more.
bool holds(const QJsonObject &reply, const QJsonObject &expected)
{
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QJsonValue value = reply.value(it.key());
        if (it.value().isObject() && value.isObject()) {
            if (!holds(value.toObject(), it.value().toObject()))
                return false;
        } else if (value != it.value()) {
            return false;
        }
    }
    return true;
}

QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString text(const QList<QJsonObject> &objects)
{
    QStringList lines;
    for (const QJsonObject &object : objects)
        lines << text(object);
    return lines.join('\n');
}

} // namespace

/*
 * One real page in the browser engine with the host widget's full default handler set: every
 * request topic goes through the bridge to its handler and back, with the robot behind the
 * plugin made of the platform's stand-ins, the robot database on PostgreSQL, the private
 * sound server, a mail server on loopback and the camera writer. The page's replies are
 * checked as it received them, the silent topics by the robot's requests; one reply per
 * request after the set is rebuilt; the refusals of the handlers, sent from the page.
 */
class tst_HandlerPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void answeredAtOnce_data();
    void answeredAtOnce();
    void answeredLater_data();
    void answeredLater();
    void silentTopicsAskTheRobot_data();
    void silentTopicsAskTheRobot();
    void logAndStatistics();
    void faceFrameAndTouch();
    void pageAnswerReachesTheDialogue();
    void refusals_data();
    void refusals();

private:
    // Sends from the page and collects the replies on the topic until `count` arrived.
    Exchange exchange(const QJsonObject &request, const QString &replyTopic, int count = 1,
        int timeoutMs = 10000);
    QStringList robotRequests() const { return velkaron::test::requestTexts(m_host.requests()); }

    velkaron::test::TestDatabase m_database;
    std::unique_ptr<velkaron::test::SoundDevices> m_sound;
    std::unique_ptr<velkaron::test::SmtpServer> m_smtp;
    velkaron::test::AreaGuard m_areaGuard {QLatin1Char('/') + cameraArea};
    velkaron::test::WriterProcess m_writer;
    QTemporaryDir m_media {QDir::home().filePath(QStringLiteral("media-XXXXXX"))};

    StandinPrinter m_printer;
    StandinDispenser m_dispenser;
    StandinScanner m_passport;
    StandinScanner m_document;
    StandinPaymentTerminal m_terminal;
    StandinKeyboard m_keyboard;
    QSharedPointer<StandinUsersDatabase> m_users = QSharedPointer<StandinUsersDatabase>::create();
    QSharedPointer<StandinMacrosReplacer> m_macros
        = QSharedPointer<StandinMacrosReplacer>::create();
    StandinAnswerBase m_answers;
    std::unique_ptr<DeviceRobot> m_robot;
    StandinPluginHost m_host;
    std::unique_ptr<ModuleBench> m_dialogue;
    std::unique_ptr<PageBench> m_page;
};

void tst_HandlerPage::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    QVERIFY(m_database.execute(
        QStringLiteral("insert into robot values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01', '%1', "
                       "'6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02', 'Velka-1', "
                       "'2024-03-01 09:30:00', true)")
            .arg(QSysInfo::machineHostName())));
    RobotInfo::init(QSqlDatabase::database());
    DatabaseDefaults::init(QSqlDatabase::database());

    m_sound = std::make_unique<velkaron::test::SoundDevices>(QStringLiteral("handlerpage"));
    QVERIFY(m_sound->isReady());
    QVERIFY(velkaron::test::pactl({"set-default-source", m_sound->source()}));
    QVERIFY(m_media.isValid());
    QVERIFY(velkaron::test::makeMedia(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.3"}, m_media.filePath("tone.wav")));
    m_smtp = std::make_unique<velkaron::test::SmtpServer>(login, password);
    QVERIFY(m_smtp->start("plain"));
    QVERIFY2(m_writer.start({"--name", cameraArea, "--size", "320x240", "--rate", "50"}),
        qPrintable(m_writer.output()));

    // The devices play their runs at once.
    m_dispenser.setRun(StandinDispenser::Run::Dispenses);
    m_dispenser.run().setInterval(1);
    m_passport.setRun(StandinScanner::Run::Passport);
    m_passport.run().setInterval(1);
    m_document.setRun(StandinScanner::Run::Document);
    m_document.run().setInterval(1);
    m_terminal.setRun(StandinPaymentTerminal::Run::Completes);
    m_terminal.run().setInterval(1);
    m_keyboard.setLocale(QStringLiteral("ru_RU"));

    m_robot = std::make_unique<DeviceRobot>();
    m_robot->add(Device::ReceiptPrinter, &m_printer);
    m_robot->add(Device::Dispenser, &m_dispenser);
    m_robot->add(Device::PassportScanner, &m_passport);
    m_robot->add(Device::DocumentScanner, &m_document);
    m_robot->add(Device::PaymentTerminal, &m_terminal);
    m_robot->add(Device::Keyboard, &m_keyboard);
    m_robot->manager()->installUsersDatabase(m_users);
    m_robot->manager()->installMacrosReplacer(m_macros);
    const int port = m_smtp->port();
    QObject::connect(
        m_robot->manager().data(), &IApplicationManager::parameter, m_robot->manager().data(),
        [port](const ParameterRequest &request) -> QVariant {
            if (request.type() != ParameterType::EmailParameters)
                return QVariant();
            return QVariantMap {{"host", "127.0.0.1"}, {"port", port}, {"sequrity", 0},
                {"login", login}, {"password", password}, {"sender", "robot@velkaron.example"}};
        },
        Qt::DirectConnection);
    m_robot->init();
    PluginInterface *plugin = m_robot->plugin();

    m_host.attach(plugin);
    m_host.connectInteraction();
    m_host.setCameraFrame(StandinPluginHost::generatedFrame(QSize(64, 48)));
    m_host.scripts().setProperties(QStringLiteral("wave"), {"arms", "head"});
    // After the recorder: the answer base gives the replicas.
    QObject::connect(plugin, &PluginInterface::signalGetReplica, &m_answers,
        &StandinAnswerBase::replica, Qt::DirectConnection);
    QObject::connect(plugin, &PluginInterface::signalGetAppReplica, &m_answers,
        &StandinAnswerBase::appReplica, Qt::DirectConnection);
    const ReplicaPtr welcome = ReplicaPtr::create();
    welcome->setText(QStringLiteral("Добро пожаловать"));
    m_answers.setAppReplica(QStringLiteral("welcome"), welcome);

    m_dialogue = std::make_unique<ModuleBench>();
    m_page = std::make_unique<PageBench>();
    m_page->widget.defaultHandlers(plugin, m_dialogue->module.get());
    QVERIFY(m_page->open());
}

void tst_HandlerPage::cleanupTestCase()
{
    m_page.reset();
    m_dialogue.reset();
    m_host.attach(nullptr);
    m_robot.reset();
    m_writer.terminate();
    m_smtp.reset();
    m_sound.reset();
}

void tst_HandlerPage::init()
{
    m_page->page.clearRecord();
    m_host.requests().clear();
}

Exchange tst_HandlerPage::exchange(
    const QJsonObject &request, const QString &replyTopic, int count, int timeoutMs)
{
    Exchange result;
    PageDriver &page = m_page->page;
    const int call = page.send(request);
    result.returned = page.waitForReturn(call);
    const auto collect = [&] {
        result.replies.clear();
        result.beforeReturn = 0;
        bool returned = false;
        for (const QJsonValue &entry : page.record()) {
            const QJsonObject item = entry.toObject();
            if (item.value("call").toInt() == call)
                returned = true;
            const QJsonObject message = item.value("received").toObject();
            if (message.value("type").toString() != replyTopic)
                continue;
            result.replies << message;
            if (!returned)
                ++result.beforeReturn;
        }
        return result.replies.size() >= count;
    };
    // What came within the time, also when fewer replies came than asked for.
    if (!QTest::qWaitFor(collect, timeoutMs))
        collect();
    return result;
}

void tst_HandlerPage::answeredAtOnce_data()
{
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("reply");
    // Attributes the reply holds.
    QTest::addColumn<QJsonObject>("attributes");

    using velkaron::test::json;
    struct Row
    {
        QJsonObject request;
        QString reply;
        QJsonObject attributes;
    };
    const QList<Row> rows {
        {json(R"({"type": "dialog.replica.get", "step": "welcome"})"), constants::LOAD_REPLICA, {}},
        {json(R"({"type": "system.environment.get"})"), constants::LOAD_ENVIRONMENT,
            json(R"({"environment": {"uuid_robot": "{6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01}",
                "uuid_owner": "{6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02}", "name": "Velka-1",
                "date_of_creation": "2024-03-01T09:30:00"}})")},
        {json(R"({"type": "system.settings.get"})"), constants::SETTINGS_LOAD, {}},
        {json(R"({"type": "system.interaction.control", "state": "Start"})"),
            constants::INTERACTION_STATE, json(R"({"state": "Interaction", "Reason": 100})")},
        {json(R"({"type": "system.scripts.control", "start": "wave"})"),
            constants::SCRIPTS_START_RESULT, json(R"({"result": ["arms", "head"]})")},
        {json(R"({"type": "system.sound.properties", "set_volume": 150, "get_volume": true})"),
            constants::SOUND_LOAD, {}},
        {json(R"({"type": "database.user.request", "get_user": 42})"),
            constants::DATABASE_USER_RESPONSE, {}},
        {json(R"({"type": "printer.state"})"), constants::PRINT_STATE_INFO, {}},
        {json(R"({"type": "scanner.passport.request"})"), constants::SCANNER_PASSPORT_RESPONSE,
            json(R"({"success": true})")},
        {json(R"({"type": "scanner.document.request"})"), constants::SCANNER_DOCUMENT_RESPONSE,
            json(R"({"success": true})")},
        {json(R"({"type": "payment.terminal.request", "sale": {"customer_info": "+7 900 000-00-00",
             "items": {"1": {"name": "Билет", "price": 350, "quantity": 2}}}})"),
            constants::PAYMENT_TERMINAL_RESPONSE, json(R"({"sale": true})")},
        {json(R"({"type": "keyboard.control.request", "get_locale": true})"),
            constants::KEYBOARD_CONTROL_RESPONSE, json(R"({"locale": "ru_RU"})")},
        {json(R"({"type": "camera.control.request", "start_camera": true})"),
            constants::CAMERA_CONTROL_RESPONSE, json(R"({"start_camera": true})")},
    };
    // Each topic on the first set, and again on a set built anew: still one reply.
    for (const bool rebuilt : {false, true}) {
        for (const Row &row : rows) {
            const QString topic = row.request.value("type").toString();
            QTest::newRow(qPrintable(rebuilt ? topic + " after a second set" : topic))
                << rebuilt << row.request << row.reply << row.attributes;
        }
    }
}

void tst_HandlerPage::answeredAtOnce()
{
    QFETCH(bool, rebuilt);
    QFETCH(QJsonObject, request);
    QFETCH(QString, reply);
    QFETCH(QJsonObject, attributes);
    if (rebuilt)
        m_page->widget.defaultHandlers(m_robot->plugin(), m_dialogue->module.get());
    const Exchange got = exchange(request, reply);
    QVERIFY(got.returned);
    QVERIFY2(got.replies.size() == 1, qPrintable(text(m_page->page.received())));
    QVERIFY2(holds(got.replies.first(), attributes), qPrintable(text(got.replies.first())));
    // Recorded before the page's call returned.
    QCOMPARE(got.beforeReturn, 1);
    // The request itself never comes back.
    for (const QJsonObject &message : m_page->page.received())
        QVERIFY(message.value("type").toString() != request.value("type").toString());
    // Only the beginning of an interaction is reported: the next start needs it ended.
    if (request.value("type").toString() == constants::INTERACTION_CONTROL) {
        const int stop = m_page->page.send(
            QJsonObject {{"type", constants::INTERACTION_CONTROL}, {"state", "Stop"}});
        QVERIFY(m_page->page.waitForReturn(stop));
    }
}

void tst_HandlerPage::answeredLater_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QJsonObject>("attributes");

    using velkaron::test::json;
    QJsonObject play {{"type", constants::PLAY_EXTERNAL}, {"volume", 30},
        {"url", QUrl::fromLocalFile(m_media.filePath("tone.wav")).toString()}};
    QTest::newRow("system.play.external")
        << play << constants::PLAY_STATUS << json(R"({"status": "StoppedState"})");
    QTest::newRow("record.audio.request")
        << json(R"({"type": "record.audio.request", "start": true, "timeout": 1})")
        << constants::RECORD_AUDIO_RESPONSE << QJsonObject();
    QTest::newRow("dispenser.dispense")
        << json(R"({"type": "dispenser.dispense"})") << constants::DISPENSER_IDLE << QJsonObject();
    QTest::newRow("mail.sender.request")
        << json(R"({"type": "mail.sender.request", "email": "visitor@example.org",
               "subject": "Чек", "body": "Спасибо!"})")
        << constants::MAIL_SENDER_RESPONSE << json(R"({"status": "success"})");
    QTest::newRow("filesystem.control.request")
        << json(R"({"type": "filesystem.control.request", "load_file": true,
               "filename": "nothing/here.png"})")
        << constants::FILESYSTEM_CONTROL_RESPONSE << QJsonObject();
    QTest::newRow("printer.print")
        << json(R"({"type": "printer.print", "data": "<p>Талон 17</p>", "mime_type": "text/html"})")
        << constants::PRINT_SUCCESS << QJsonObject();
}

void tst_HandlerPage::answeredLater()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, reply);
    QFETCH(QJsonObject, attributes);
    const int call = m_page->page.send(request);
    QVERIFY(m_page->page.waitForReturn(call));
    const auto arrived = [&] {
        for (const QJsonObject &message : m_page->page.received()) {
            if (message.value("type").toString() == reply && holds(message, attributes))
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(arrived, 30000), qPrintable(text(m_page->page.received())));
    // Once, from the set rebuilt by the earlier tests.
    int times = 0;
    for (const QJsonObject &message : m_page->page.received())
        times += message.value("type").toString() == reply && holds(message, attributes);
    QCOMPARE(times, 1);
}

void tst_HandlerPage::silentTopicsAskTheRobot_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QStringList>("requests");

    using velkaron::test::json;
    QTest::newRow("dialog.say") << json(R"({"type": "dialog.say", "text": "Привет"})")
                                << QStringList {
                                       "signalTTSStart(\"Привет\", true, true, , 0, false)"};
    QTest::newRow("dialog.robot.replic.abort")
        << json(R"({"type": "dialog.robot.replic.abort"})") << QStringList {"signalTTSCancel()"};
    QTest::newRow("system.drive.control")
        << json(R"({"type": "system.drive.control", "drive_point": 3, "drive_pause": true})")
        << QStringList {"signalDrivePoint(3)", "signalDrivePause(true)"};
    QTest::newRow("system.language.set")
        << json(R"({"type": "system.language.set", "language": "en_US"})")
        << QStringList {"signalLanguage(\"en_US\")"};
    QTest::newRow("face.recognize.control")
        << json(R"({"type": "face.recognize.control", "add_face": 4, "tracking_auto": true})")
        << QStringList {"signalFaceTrackingAuto(true)", "signalFaceAdd(4)"};
    QTest::newRow("sip.control") << json(
        R"({"type": "sip.control", "call_start": true, "phone_number": "100"})")
                                 << QStringList {"signalSipCall(\"100\")"};
    QTest::newRow("operator.call.request")
        << json(R"({"type": "operator.call.request", "call": true})")
        << QStringList {"signalOperatorCall(true)"};
}

void tst_HandlerPage::silentTopicsAskTheRobot()
{
    QFETCH(QJsonObject, request);
    QFETCH(QStringList, requests);
    const int call = m_page->page.send(request);
    QVERIFY(m_page->page.waitForReturn(call));
    const QStringList asked = robotRequests();
    QCOMPARE(asked, requests);
    QVERIFY2(m_page->page.received().isEmpty(), qPrintable(text(m_page->page.received())));
}

void tst_HandlerPage::logAndStatistics()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
    MessageCapture log;
    const QString base = Locations::path(Locations::AppHome) + QStringLiteral("/statistic/");
    QDir(base).removeRecursively();
    int call = m_page->page.send(
        QJsonObject {{"type", constants::LOG}, {"level", "info"}, {"message", "page ready"}});
    QVERIFY(m_page->page.waitForReturn(call));
    call = m_page->page.send(QJsonObject {
        {"type", constants::STATISTIC}, {"topic", "visits"}, {"data", "2024-05-15;Анна\n"}});
    QVERIFY(m_page->page.waitForReturn(call));
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=false"));

    QVERIFY2(!log.texts().filter("page ready").isEmpty(), qPrintable(log.texts().join('\n')));
    QFile file(base + kandril::StatisticEventHandler::periodFolder(QString(), QDate::currentDate())
        + QStringLiteral("/visits.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("2024-05-15;Анна\n"));
    QVERIFY(m_page->page.received().isEmpty());
    QVERIFY(robotRequests().isEmpty());
}

void tst_HandlerPage::faceFrameAndTouch()
{
    const Exchange frame = exchange(
        QJsonObject {{"type", constants::FACE_RECOGNIZE_CONTROL}, {"get_general_frame", true}},
        constants::FACE_GENERAL_FRAME);
    QCOMPARE(frame.replies.size(), 1);
    // Written in another thread once the request has been served.
    QCOMPARE(frame.beforeReturn, 0);
    QCOMPARE(dataUrlPicture(frame.replies.first().value("image").toString()).size(), QSize(64, 48));
    QCOMPARE(robotRequests(), QStringList {"signalGetGeneralFaceFrame()"});

    // A visitor's face under the touch: selected and followed; the touch stays in the host.
    const FaceRectPtr rect = FaceRectPtr::create();
    rect->setIdTrack(3);
    rect->setRect(QRectF(0.2, 0.2, 0.3, 0.4));
    const FaceInfoPtr face = FaceInfoPtr::create();
    face->setType(FaceInfo::GeneralBase);
    face->setIdTrack(3);
    face->setId(42);
    m_page->widget.faceRect({rect});
    m_page->widget.faceInfo({face});
    m_host.requests().clear();
    m_page->page.clearRecord();
    const Exchange touch
        = exchange(QJsonObject {{"type", constants::GENERAL_TOUCH}, {"x", 0.3}, {"y", 0.3}},
            constants::GENERAL_SETTED);
    QCOMPARE(touch.replies.size(), 1);
    QCOMPARE(touch.replies.first().value("setted_id").toInt(), 42);
    QCOMPARE(robotRequests(), QStringList {"signalFaceTracking(3)"});
    for (const QJsonObject &message : m_page->page.received())
        QVERIFY(message.value("type").toString() != constants::GENERAL_TOUCH);
    m_page->widget.faceRect({});
}

void tst_HandlerPage::pageAnswerReachesTheDialogue()
{
    const int before = m_dialogue->queries().size();
    const int call = m_page->page.send(
        QJsonObject {{"type", constants::QUESTION_ANSWER}, {"text", QStringLiteral("Да")}});
    QVERIFY(m_page->page.waitForReturn(call));
    QCOMPARE(m_dialogue->queries().size(), before + 1);
    QCOMPARE(m_dialogue->queries().last(), QStringLiteral("Да"));
}

void tst_HandlerPage::refusals_data()
{
    QTest::addColumn<QJsonObject>("request");
    // The robot's requests that remain, and the reply topic with the attributes it holds
    // (none when the topic is empty).
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QJsonObject>("attributes");

    using velkaron::test::json;
    QTest::newRow("a face id that is no whole number")
        << json(R"({"type": "face.recognize.control", "add_face": 1.5, "del_face": "anna",
               "head_enabled": true})")
        << QStringList {"signalHeadEnable(true)"} << QString() << QJsonObject();
    QTest::newRow("a point the page did not name")
        << json(R"({"type": "system.drive.control", "drive_point": 65536, "drive_pause": true})")
        << QStringList {"signalDrivePause(true)"} << QString() << QJsonObject();
    QTest::newRow("a number with a line break")
        << json(R"({"type": "sip.control", "call_start": true, "call_stop": true,
               "phone_number": "100\r\ncall 666"})")
        << QStringList {"signalSipHangup()"} << QString() << QJsonObject();
    QTest::newRow("a script outside the scripts")
        << json(R"({"type": "system.scripts.control", "start": "../wave"})") << QStringList {}
        << constants::SCRIPTS_START_RESULT << json(R"({"result": []})");
    QTest::newRow("a script name with a control character")
        << json(R"({"type": "system.scripts.control", "start": "wave\nact_down"})")
        << QStringList {} << constants::SCRIPTS_START_RESULT << json(R"({"result": []})");
    QTest::newRow("a file outside the home")
        << json(R"({"type": "filesystem.control.request", "load_file": true,
               "filename": "../../../etc/passwd"})")
        << QStringList {} << constants::FILESYSTEM_CONTROL_RESPONSE << QJsonObject();
    QTest::newRow("a statistic topic that leaves its folder")
        << json(R"({"type": "system.statistic", "topic": "../visits", "data": "x"})")
        << QStringList {} << QString() << QJsonObject();
}

void tst_HandlerPage::refusals()
{
    QFETCH(QJsonObject, request);
    QFETCH(QStringList, requests);
    QFETCH(QString, reply);
    QFETCH(QJsonObject, attributes);
    MessageCapture log("kandril");
    const Exchange got = exchange(request, reply, reply.isEmpty() ? 0 : 1);
    QVERIFY(got.returned);
    QCOMPARE(robotRequests(), requests);
    QVERIFY2(!log.warnings().isEmpty(), "refused without a warning");
    if (reply.isEmpty()) {
        QVERIFY2(m_page->page.received().isEmpty(), qPrintable(text(m_page->page.received())));
        return;
    }
    QCOMPARE(got.replies.size(), 1);
    QVERIFY2(holds(got.replies.first(), attributes), qPrintable(text(got.replies.first())));
    QVERIFY(!got.replies.first().contains("file"));
}

VELKARON_WEBENGINE_TEST_MAIN(tst_HandlerPage, [] {})

#include "tst_handlerpage.moc"
