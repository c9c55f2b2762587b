#include "drivecontrolhandler.h"
#include "handlerbench.h"
#include "kandrilconstants.h"
#include "languagehandler.h"
#include "mediahome.h"
#include "messagecapture.h"
#include "operatorcallhandler.h"
#include "scriptcontrolhandler.h"
#include "sipcontrolhandler.h"
#include "warningfreetest.h"
#include <qtvelkaron/velkaronhelpers.h>

#include <QtTest>

#include <memory>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::HandlerBench;
using velkaron::test::MessageCapture;
namespace mediahome = velkaron::test::mediahome;

namespace {

// The five handlers on one broker.
struct Commands : HandlerBench
{
    Commands()
    {
        broker.add(new kandril::DriveControlHandler(robot.plugin.get()));
        broker.add(new kandril::LanguageHandler(robot.plugin.get()));
        broker.add(new kandril::ScriptControlHandler(robot.plugin.get(), broker.get()));
        broker.add(new kandril::SIPControlHandler(robot.plugin.get()));
        broker.add(new kandril::OperatorCallHandler(robot.plugin.get()));
        broker.record(constants::SCRIPTS_START_RESULT);
    }
};

} // namespace

/*
 * The robot command handlers: the page's drive, language, script, SIP and operator commands
 * become the plugin's requests, in their order, with the values converted; what is refused
 * (points the page did not name, console text with control characters, sound files outside
 * the robot's home, script names that are paths) is refused alone, with a warning, while the
 * message's other commands run.
 */
class tst_RobotCommandHandlers : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsBecomeRequests_data();
    void commandsBecomeRequests();
    void soundFilesOfTheHomeOnly_data();
    void soundFilesOfTheHomeOnly();
    void everyScriptStartIsAnswered_data();
    void everyScriptStartIsAnswered();
    void scriptStartIsAnsweredBeforeTheCancel();
    void withoutThePluginNothingIsAsked();
    void eachMessageIsLogged();
};

void tst_RobotCommandHandlers::initTestCase()
{
    WarningFreeTest::initTestCase();
    QVERIFY(mediahome::create());
}

void tst_RobotCommandHandlers::commandsBecomeRequests_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QVariantMap>("attributes");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("warnings");

    const QString drive = constants::DRIVE_CONTROL;
    // Numbers from the page arrive as doubles.
    QTest::newRow("drive: the point before the pause")
        << drive << QVariantMap {{"drive_pause", true}, {"drive_point", 3.0}}
        << QStringList {"signalDrivePoint(3)", "signalDrivePause(true)"} << 0;
    QTest::newRow("drive: every command in its order")
        << drive
        << QVariantMap {{"drive_charger", false}, {"drive_mode", 1.0}, {"drive_pause", false},
               {"drive_point", 65535.0}}
        << QStringList {"signalDrivePoint(65535)", "signalDrivePause(false)", "signalDriveMode(1)",
               "signalDriveCharger(false)"}
        << 0;
    QTest::newRow("drive: a point as digits")
        << drive << QVariantMap {{"drive_point", "7"}} << QStringList {"signalDrivePoint(7)"} << 0;
    QTest::newRow("drive: point 0")
        << drive << QVariantMap {{"drive_point", 0.0}} << QStringList {"signalDrivePoint(0)"} << 0;
    QTest::newRow("drive: beyond the last point refused, the pause runs")
        << drive << QVariantMap {{"drive_point", 65536.0}, {"drive_pause", true}}
        << QStringList {"signalDrivePause(true)"} << 1;
    QTest::newRow("drive: a negative point refused")
        << drive << QVariantMap {{"drive_point", -1.0}} << QStringList {} << 1;
    QTest::newRow("drive: a fraction refused")
        << drive << QVariantMap {{"drive_point", 2.5}} << QStringList {} << 1;
    QTest::newRow("drive: a word refused, the mode set")
        << drive << QVariantMap {{"drive_point", "kitchen"}, {"drive_mode", 0.0}}
        << QStringList {"signalDriveMode(0)"} << 1;
    QTest::newRow("drive: null refused")
        << drive << QVariantMap {{"drive_point", QVariant::fromValue(nullptr)}} << QStringList {}
        << 1;
    QTest::newRow("drive: true refused")
        << drive << QVariantMap {{"drive_point", true}} << QStringList {} << 1;
    QTest::newRow("drive: nothing") << drive << QVariantMap {{"speed", 3.0}} << QStringList {} << 0;

    const QString language = constants::SET_LANGUAGE;
    QTest::newRow("language") << language << QVariantMap {{"language", "en_US"}}
                              << QStringList {"signalLanguage(\"en_US\")"} << 0;
    QTest::newRow("language: none") << language << QVariantMap {} << QStringList {} << 0;

    const QString sip = constants::SIP_CONTROL;
    QTest::newRow("sip: a call, whatever the command's value")
        << sip << QVariantMap {{"call_start", false}, {"phone_number", "+7 495 123-45-67"}}
        << QStringList {"signalSipCall(\"+7 495 123-45-67\")"} << 0;
    QTest::newRow("sip: a call with a file, no number")
        << sip << QVariantMap {{"call_with_file_start", true}, {"file_path", "hello.wav"}}
        << QStringList {"signalSipCallWithWav(\"\", \"<sip>/hello.wav\")"} << 0;
    QTest::newRow("sip: every command in its order")
        << sip
        << QVariantMap {{"call_stop", true}, {"play_text", true}, {"play_file", true},
               {"call_with_text_start", true}, {"call_with_file_start", true}, {"call_start", true},
               {"phone_number", "100"}, {"file_path", "hello.wav"}, {"text", "Hello"}}
        << QStringList {"signalSipCall(\"100\")",
               "signalSipCallWithWav(\"100\", \"<sip>/hello.wav\")",
               "signalSipCallWithText(\"100\", \"Hello\")", "signalSipPlayWav(\"<sip>/hello.wav\")",
               "signalSipPlayText(\"Hello\")", "signalSipHangup()"}
        << 0;
    QTest::newRow("sip: a number with a line break refused, the hang-up runs")
        << sip
        << QVariantMap {{"call_start", true}, {"call_stop", true},
               {"phone_number", "100\r\ncall 666"}}
        << QStringList {"signalSipHangup()"} << 1;
    QTest::newRow("sip: the number refuses each command that dials it")
        << sip
        << QVariantMap {{"call_start", true}, {"call_with_file_start", true},
               {"call_with_text_start", true}, {"play_file", true},
               {"phone_number", "100\ncall 666"}, {"file_path", "hello.wav"}}
        << QStringList {"signalSipPlayWav(\"<sip>/hello.wav\")"} << 3;
    QTest::newRow("sip: a file with a tab refused, the call runs")
        << sip
        << QVariantMap {{"call_start", true}, {"play_file", true}, {"phone_number", "100"},
               {"file_path", "a\t.wav"}}
        << QStringList {"signalSipCall(\"100\")"} << 1;
    QTest::newRow("sip: a file with a line break refuses the call playing it")
        << sip
        << QVariantMap {{"call_start", true}, {"call_with_file_start", true},
               {"phone_number", "100"}, {"file_path", "a.wav\r\nterminate"}}
        << QStringList {"signalSipCall(\"100\")"} << 1;
    QTest::newRow("sip: texts are spoken, line breaks and all")
        << sip << QVariantMap {{"play_text", true}, {"text", "one\ntwo"}}
        << QStringList {"signalSipPlayText(\"one\ntwo\")"} << 0;

    const QString operatorCall = constants::OPERATOR_CALL_REQUEST;
    QTest::newRow("operator: call") << operatorCall << QVariantMap {{"call", true}}
                                    << QStringList {"signalOperatorCall(true)"} << 0;
    QTest::newRow("operator: hang up") << operatorCall << QVariantMap {{"call", false}}
                                       << QStringList {"signalOperatorCall(false)"} << 0;
    QTest::newRow("operator: nothing") << operatorCall << QVariantMap {} << QStringList {} << 0;

    QTest::newRow("scripts: stop")
        << QString(constants::SCRIPTS_CONTROL) << QVariantMap {{"stop", false}}
        << QStringList {"signalScriptCancel()"} << 0;
}

void tst_RobotCommandHandlers::commandsBecomeRequests()
{
    QFETCH(QString, topic);
    QFETCH(QVariantMap, attributes);
    QFETCH(QStringList, requests);
    QFETCH(int, warnings);
    requests.replaceInStrings("<sip>", mediahome::sipFolder());

    Commands bench;
    MessageCapture log("kandril");
    bench.broker.request(topic, attributes);
    QCOMPARE(bench.requests(), requests);
    QCOMPARE(log.warnings().size(), warnings);
    QVERIFY(bench.broker.published().isEmpty());
}

void tst_RobotCommandHandlers::soundFilesOfTheHomeOnly_data()
{
    QTest::addColumn<QString>("name");
    // What the console client gets; empty: refused.
    QTest::addColumn<QString>("played");

    QTest::newRow("in the sip folder") << "hello.wav"
                                       << "<sip>/hello.wav";
    QTest::newRow("in a folder of it") << "greetings/welcome.wav"
                                       << "<sip>/greetings/welcome.wav";
    QTest::newRow("absolute, in the home") << "<sip>/hello.wav"
                                           << "<sip>/hello.wav";
    QTest::newRow("a hidden file by a tilde") << "~/.velkaron/secret.wav" << QString();
    QTest::newRow("a hidden file, absolute") << "<home>/.velkaron/secret.wav" << QString();
    QTest::newRow("a hidden file by parent folders") << "../../.velkaron/secret.wav" << QString();
    QTest::newRow("the system's passwords") << "../../etc/shadow" << QString();
    QTest::newRow("far up") << "../../../../../../../../etc/shadow" << QString();
    QTest::newRow("absolute, outside the home") << "/etc/hostname" << QString();
    QTest::newRow("a parent folder inside the home") << "<sip>/../sip/hello.wav" << QString();
    QTest::newRow("a link leading out") << "outside.wav" << QString();
    QTest::newRow("a FIFO") << "fifo.wav" << QString();
    QTest::newRow("a folder") << "folder.wav" << QString();
    QTest::newRow("missing") << "missing.wav" << QString();
    QTest::newRow("empty") << "" << QString();
}

// Both commands that play a file into a call, with the number clean.
void tst_RobotCommandHandlers::soundFilesOfTheHomeOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, played);
    const auto placed = [](QString text) {
        return text.replace("<sip>", mediahome::sipFolder()).replace("<home>", mediahome::home());
    };

    Commands bench;
    MessageCapture log("kandril");
    bench.broker.request(constants::SIP_CONTROL,
        {{"call_with_file_start", true}, {"play_file", true}, {"phone_number", "100"},
            {"file_path", placed(name)}});
    if (played.isEmpty()) {
        QCOMPARE(bench.requests(), QStringList());
        QCOMPARE(log.warnings().size(), 2);
    } else {
        QCOMPARE(bench.requests(),
            (QStringList {
                QStringLiteral("signalSipCallWithWav(\"100\", \"%1\")").arg(placed(played)),
                QStringLiteral("signalSipPlayWav(\"%1\")").arg(placed(played))}));
        QVERIFY(log.warnings().isEmpty());
    }
}

void tst_RobotCommandHandlers::everyScriptStartIsAnswered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("result");

    QTest::newRow("started") << "wave" << true << QStringList {"arms", "head"};
    QTest::newRow("in a folder") << "greetings/wave" << true << QStringList {"arms", "head"};
    QTest::newRow("dots in a name") << "..wave.." << true << QStringList {"arms", "head"};
    QTest::newRow("not started") << "unknown" << true << QStringList {};
    QTest::newRow("empty name") << "" << true << QStringList {};
    QTest::newRow("absolute") << "/usr/bin/wave" << false << QStringList {};
    QTest::newRow("parent folder") << "../wave" << false << QStringList {};
    QTest::newRow("parent folder inside") << "greetings/../../wave" << false << QStringList {};
    QTest::newRow("parent folder last") << "greetings/.." << false << QStringList {};
    QTest::newRow("backslash") << "greetings\\wave" << false << QStringList {};
    QTest::newRow("line break") << "wave\nact_down" << false << QStringList {};
    QTest::newRow("nul") << QStringLiteral("wave") + QChar(0) << false << QStringList {};
}

// With the reply's list, empty when the host refused or was not asked.
void tst_RobotCommandHandlers::everyScriptStartIsAnswered()
{
    QFETCH(QString, name);
    QFETCH(bool, asked);
    QFETCH(QStringList, result);

    Commands bench;
    for (const QString &script : {"wave", "greetings/wave", "..wave.."})
        bench.host.scripts().setProperties(script, {"arms", "head"});
    MessageCapture log("kandril");
    bench.broker.request(constants::SCRIPTS_CONTROL, {{"start", name}});

    QCOMPARE(bench.host.scripts().calls().count("start"), asked ? 1 : 0);
    QCOMPARE(
        bench.host.scripts().calls().last("start").value(0).toString(), asked ? name : QString());
    QCOMPARE(log.warnings().size(), asked ? 0 : 1);
    // The name is the page's: escaped, it cannot start a log line of its own.
    for (const QString &warning : log.warnings())
        QVERIFY2(!velkaron::hasControlCharacter(warning), qPrintable(warning));
    const QList<QVariantMap> replies = bench.broker.on(constants::SCRIPTS_START_RESULT);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().keys(), QStringList {"result"});
    QCOMPARE(replies.first().value("result").userType(), int(QMetaType::QStringList));
    QCOMPARE(replies.first().value("result").toStringList(), result);
}

void tst_RobotCommandHandlers::scriptStartIsAnsweredBeforeTheCancel()
{
    Commands bench;
    bench.host.scripts().setProperties("wave", {"arms"});
    QStringList order;
    bench.broker.get()->subscribe(constants::SCRIPTS_START_RESULT,
        [&order](const Message &) { order << QStringLiteral("reply"); });
    bench.host.requests().onCall(
        "signalScriptCancel", [&order](const QVariantList &) { order << "cancel"; });

    bench.broker.request(constants::SCRIPTS_CONTROL, {{"stop", true}, {"start", "wave"}});
    QCOMPARE(order, (QStringList {"reply", "cancel"}));
    QCOMPARE(
        bench.requests(), (QStringList {"signalScriptStart(\"wave\")", "signalScriptCancel()"}));
    QVERIFY(!bench.host.scripts().isRunning());
}

void tst_RobotCommandHandlers::withoutThePluginNothingIsAsked()
{
    Commands bench;
    bench.robot.plugin.reset();
    MessageCapture log("kandril");
    bench.broker.request(constants::DRIVE_CONTROL, {{"drive_point", 1.0}});
    bench.broker.request(constants::SET_LANGUAGE, {{"language", "en_US"}});
    bench.broker.request(constants::SCRIPTS_CONTROL, {{"start", "wave"}});
    bench.broker.request(constants::SIP_CONTROL, {{"call_stop", true}});
    bench.broker.request(constants::OPERATOR_CALL_REQUEST, {{"call", true}});
    QVERIFY(bench.requests().isEmpty());
    QVERIFY(bench.broker.published().isEmpty());
    QCOMPARE(log.warnings().size(), 5);
    for (const QString &warning : log.warnings())
        QVERIFY2(warning.endsWith(": the plugin is gone, nothing done"), qPrintable(warning));
}

// The class name and the message's JSON, before anything is done.
void tst_RobotCommandHandlers::eachMessageIsLogged()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
    Commands bench;
    MessageCapture log("kandril");
    const QList<QPair<QString, QString>> handlers {
        {constants::DRIVE_CONTROL, "DriveControlHandler"},
        {constants::SET_LANGUAGE, "LanguageHandler"},
        {constants::SCRIPTS_CONTROL, "ScriptControlHandler"},
        {constants::SIP_CONTROL, "SIPControlHandler"},
        {constants::OPERATOR_CALL_REQUEST, "OperatorCallHandler"}};
    for (const auto &handler : handlers) {
        log.clear();
        bench.broker.request(handler.first, {{"marker", "m1"}});
        const QStringList lines = log.texts().filter(handler.second + " QJsonObject(");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains("\"marker\":\"m1\""), qPrintable(lines.first()));
    }
    QLoggingCategory::setFilterRules(QString());
}

QTEST_MAIN(tst_RobotCommandHandlers)

#include "tst_robotcommandhandlers.moc"
