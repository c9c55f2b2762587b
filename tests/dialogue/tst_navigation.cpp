#include "consoleclientstandin.h"
#include "dialoguebench.h"
#include "locations.h"
#include "messagecapture.h"
#include "soundserver.h"
#include "warningfreetest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using velkaron::test::DialogueBench;
using velkaron::test::MessageCapture;
using velkaron::test::OwnMicrophone;

namespace {

constexpr int travelMilliseconds = 150;
const QString unknownPoint = QStringLiteral("Я пока не знаю где это");
const QStringList driveSignals {"signalDrivePause", "signalDrivePoint", "signalScriptStart",
    "signalScriptCancel", "signalAnswersReset", "signalTTSStart"};

QString mapPath()
{
    return Locations::path(Locations::Resources) + QStringLiteral("/map.json");
}

bool writeMap(const QByteArray &content)
{
    QFile map(mapPath());
    return map.open(QIODevice::WriteOnly | QIODevice::Truncate) && map.write(content) >= 0;
}

QJsonObject entry(const QString &text, const QString &action = QString())
{
    return QJsonObject {{"text", text}, {"action", action}};
}

// A point that says `start` when the drive begins and speaks `arrival` when it arrives.
QJsonObject point(const QJsonValue &id, const QJsonValue &start = QJsonValue(),
    const QJsonArray &arrival = QJsonArray())
{
    QJsonObject result {{"id", id}};
    if (!start.isUndefined() && !start.isNull())
        result.insert(QStringLiteral("text_start"), start);
    if (!arrival.isEmpty())
        result.insert(QStringLiteral("text_finish"), arrival);
    return result;
}

QByteArray mapOf(const QJsonArray &points)
{
    return QJsonDocument(QJsonObject {{"points", points}}).toJson();
}

// What asks for a drive: a replica's navigation action, the same action at the head of the
// queue, or the change to automatic drive (to the main point).
enum class Asker { Replica, Queue, ModeChange };

// The module on the stand-in host with its navigation on the map, started, in automatic
// drive unless told otherwise; its requests so far are forgotten.
class DriveBench : public DialogueBench
{
public:
    explicit DriveBench(const QJsonArray &points, DriveMode mode = DriveMode::AUTO)
    {
        if (!writeMap(mapOf(points)))
            qFatal("cannot write map.json");
        host.navigation().loadMap(mapPath());
        host.navigation().setTravelTime(travelMilliseconds);
        for (const char *script : {"act_down", "face", "bow"})
            host.scripts().setProperties(QLatin1String(script), {QStringLiteral("move")});
        module->start();
        module->setUseNavigation(true);
        state().drive_mode = mode;
        host.emissions().clear();
    }

    // Every speech ends, one after the other.
    void finishSpeech()
    {
        for (int job = 0; job < 20 && !host.speech().currentJob().isNull(); ++job)
            host.speech().finishSpeech();
    }

    bool arrived()
    {
        return QTest::qWaitFor([this] { return state().at_point; }, 3000);
    }

    // The drive's requests and scripts in order, speech by its text only.
    QStringList driveRequests() const
    {
        static const QRegularExpression speechArguments(
            QStringLiteral("^(signalTTSStart\\([^,]*),.*"));
        QStringList made = requests(driveSignals);
        made.replaceInStrings(speechArguments, QStringLiteral("\\1)"));
        return made;
    }
};

} // namespace

Q_DECLARE_METATYPE(Asker)

/*
 * Navigation points and driving on the stand-in host with the drive simulator: which point
 * a request names, start actions and when the drive waits for them, arrival replicas and a
 * tour from point to point, the shutdown at point 0 (through the stand-in "sudo"), the chain
 * of scripts after an obstacle, drive modes, and an interaction during a drive.
 */
class tst_Navigation : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pointNumbers_data();
    void pointNumbers();
    void mapFiles_data();
    void mapFiles();

    void startActions_data();
    void startActions();
    void arrivalReplica_data();
    void arrivalReplica();
    void tourKeepsEachArrival();
    void shutdown_data();
    void shutdown();
    void pointTheRobotCannotReach();

    void obstacleChain_data();
    void obstacleChain();
    void obstacleScriptGivesWayToTheActuator_data();
    void obstacleScriptGivesWayToTheActuator();
    void firstChangeToAutomaticDrive_data();
    void firstChangeToAutomaticDrive();
    void onlyTheChangeFromManualStartsAnything();
    void interactionDuringADriveThenBackToTheMainPoint();

private:
    std::unique_ptr<OwnMicrophone> m_microphone;
    QTemporaryDir m_records;
};

void tst_Navigation::initTestCase()
{
    WarningFreeTest::initTestCase();
    // The shutdown must never reach the machine's own sudo: the tests run as root.
    velkaron::test::putStandInsOnPath();
    QCOMPARE(QStandardPaths::findExecutable(QStringLiteral("sudo")),
        velkaron::test::standInToolsDir() + QStringLiteral("/sudo"));
    QVERIFY(m_records.isValid());
    qputenv("VELKARON_SUDO_RECORD", QFile::encodeName(m_records.filePath(QStringLiteral("sudo"))));
    m_microphone = std::make_unique<OwnMicrophone>(QStringLiteral("navigation"));
    QVERIFY2(m_microphone->isValid(), "no null source of its own on the sound server");
}

void tst_Navigation::cleanupTestCase()
{
    m_microphone.reset();
    WarningFreeTest::cleanupTestCase();
}

void tst_Navigation::pointNumbers_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("asMainPoint");
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<QStringList>("drives");

    const QStringList none;
    const QStringList unknown {unknownPoint};
    QTest::newRow("a point of the map")
        << "2" << false << QStringList {"К кафе"} << QStringList {"signalDrivePoint(2)"};
    QTest::newRow("the highest number")
        << "32767" << false << QStringList {"Далеко"} << QStringList {"signalDrivePoint(32767)"};
    QTest::newRow("no drive") << "-1" << false << none << none;
    // Narrowed to 16 bits these would name points 4464 and 2 of the map.
    QTest::newRow("too large") << "70000" << false << unknown << none;
    QTest::newRow("too large, by a whole turn") << "65538" << false << unknown << none;
    QTest::newRow("below -1") << "-65534" << false << unknown << none;
    QTest::newRow("not a number") << "cafe" << false << unknown << none;
    QTest::newRow("not a whole number") << "2.0" << false << unknown << none;
    QTest::newRow("main point of the map")
        << "2" << true << QStringList {"К кафе"} << QStringList {"signalDrivePoint(2)"};
    QTest::newRow("main point too large") << "70000" << true << unknown << none;
    QTest::newRow("main point negative") << "-3" << true << unknown << none;
}

// A point number is a whole number in 0-32767; nothing else is read as one.
void tst_Navigation::pointNumbers()
{
    QFETCH(QString, asked);
    QFETCH(bool, asMainPoint);
    QFETCH(QStringList, spoken);
    QFETCH(QStringList, drives);

    DriveBench bench(
        {point(2, "К кафе"), point(32767, "Далеко"), point(4464, "Не туда"), point(0, "Не туда")},
        asMainPoint ? DriveMode::MANUAL : DriveMode::AUTO);
    MessageCapture log;
    if (asMainPoint) {
        bench.module->setIdMainPoint(asked.toInt());
        bench.host.navigation().setMode(DriveMode::AUTO);
    } else {
        bench.module->processReplica(
            DialogueBench::replica(QString(), QStringLiteral("navigation:") + asked));
    }
    QCOMPARE(bench.spoken(), spoken);
    QCOMPARE(bench.requests({"signalDrivePoint"}), drives);
    QCOMPARE(bench.state().navigating, !drives.isEmpty());
    QCOMPARE(log.texts().filter(QStringLiteral("unknown point '%1' to move").arg(asked)).size(),
        spoken.contains(unknownPoint) ? 1 : 0);
}

void tst_Navigation::mapFiles_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<bool>("drives");
    QTest::addColumn<QStringList>("warnings");

    const QJsonObject two = point(2, "Едем");
    QTest::newRow("no file") << QByteArray() << QStringList() << false << QStringList();
    QTest::newRow("not JSON") << QByteArray("{\"points\": [") << QStringList() << false
                              << QStringList {"is loaded with error"};
    QTest::newRow("no points") << QByteArray("{\"places\": []}") << QStringList() << false
                               << QStringList {"no navigation points"};
    QTest::newRow("points not an array") << QByteArray("{\"points\": {\"id\": 2}}") << QStringList()
                                         << false << QStringList {"no navigation points"};
    QTest::newRow("an array as the document")
        << QJsonDocument(QJsonArray {two}).toJson() << QStringList() << false
        << QStringList {"no navigation points"};
    QTest::newRow("the id as text")
        << mapOf({point("2", "Едем")}) << QStringList {unknownPoint} << false << QStringList();
    QTest::newRow("a fraction") << mapOf({point(2.5, "Едем")}) << QStringList {unknownPoint}
                                << false << QStringList();
    QTest::newRow("other entries before it")
        << mapOf({QJsonValue("2"), QJsonValue(2), QJsonObject {{"name", "cafe"}}, two})
        << QStringList {"Едем"} << true << QStringList();
    QTest::newRow("the first of two")
        << mapOf({two, point(2, "Второй")}) << QStringList {"Едем"} << true << QStringList();
    QTest::newRow("a whole number written as a fraction")
        << QByteArray("{\"points\": [{\"id\": 2.0, \"text_start\": \"Едем\"}]}")
        << QStringList {"Едем"} << true << QStringList();
}

// What the module reads of "map.json"; without points nothing at all happens.
void tst_Navigation::mapFiles()
{
    QFETCH(QByteArray, map);
    QFETCH(QStringList, spoken);
    QFETCH(bool, drives);
    QFETCH(QStringList, warnings);

    DriveBench bench({point(2, "Старая карта")});
    if (map.isNull())
        QVERIFY(QFile::remove(mapPath()));
    else
        QVERIFY(writeMap(map));
    MessageCapture messages;
    bench.module->setUseNavigation(true);
    QCOMPARE(messages.warnings().size(), warnings.size());
    for (int index = 0; index < warnings.size(); ++index)
        QVERIFY2(messages.warnings().at(index).contains(warnings.at(index)),
            qPrintable(messages.warnings().join(QLatin1Char('\n'))));

    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("navigation:2")));
    QCOMPARE(bench.spoken(), spoken);
    QCOMPARE(bench.count("signalDrivePoint"), drives ? 1 : 0);
}

void tst_Navigation::startActions_data()
{
    QTest::addColumn<QJsonValue>("start");
    QTest::addColumn<Asker>("asker");
    QTest::addColumn<QString>("callerText");
    QTest::addColumn<bool>("drivesAtOnce");
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<bool>("muted");

    const QJsonValue text(QJsonArray {entry("Едем к кафе", "[replica:text&Следуйте за мной]")});
    const QJsonValue mute(QJsonArray {entry("Едем к кафе", "[mute:1]")});
    QTest::newRow("a text holds the drive until its speech ended")
        << text << Asker::Replica << QString() << false
        << QStringList {"Следуйте за мной", "Едем к кафе"} << false;
    QTest::newRow("a mute drives at once")
        << mute << Asker::Replica << QString() << true << QStringList {"Едем к кафе"} << true;
    QTest::newRow("the caller's text is kept")
        << text << Asker::Replica << "Поехали!" << false
        << QStringList {"Следуйте за мной", "Поехали!"} << false;
    QTest::newRow("a plain start text") << QJsonValue("Едем к кафе") << Asker::Replica << QString()
                                        << true << QStringList {"Едем к кафе"} << false;
    QTest::newRow("from the queue, a text holds the drive")
        << text << Asker::Queue << QString() << false
        << QStringList {"Едем к кафе", "Следуйте за мной"} << false;
    QTest::newRow("from the queue, a mute drives at once")
        << mute << Asker::Queue << QString() << true << QStringList {"Едем к кафе"} << true;
    QTest::newRow("a mode change, a text holds the drive")
        << text << Asker::ModeChange << QString() << false
        << QStringList {"Следуйте за мной", "Едем к кафе"} << false;
    QTest::newRow("a mode change, a mute drives at once")
        << mute << Asker::ModeChange << QString() << true << QStringList {"Едем к кафе"} << true;
}

/*
 * The start actions of a point run before the drive when one of them takes time (a spoken
 * "text" or a script), and beside it otherwise; each runs once, the first one too, whether
 * the navigation came from the queue, a replica or the change to automatic drive.
 */
void tst_Navigation::startActions()
{
    QFETCH(QJsonValue, start);
    QFETCH(Asker, asker);
    QFETCH(QString, callerText);
    QFETCH(bool, drivesAtOnce);
    QFETCH(QStringList, spoken);
    QFETCH(bool, muted);

    QVERIFY(m_microphone->setMuted(false));
    if (start.isArray()) {
        // A first start action that the module could drop unrun.
        QJsonObject first = start.toArray().first().toObject();
        first.insert(QStringLiteral("action"),
            QStringLiteral("[quarnelCase:cancel]")
                + first.value(QStringLiteral("action")).toString());
        start = QJsonArray {first};
    }
    DriveBench bench(
        {point(2, start)}, asker == Asker::ModeChange ? DriveMode::MANUAL : DriveMode::AUTO);
    switch (asker) {
    case Asker::Replica:
        bench.module->processReplica(
            DialogueBench::replica(callerText, QStringLiteral("navigation:2")));
        break;
    case Asker::Queue:
        bench.state().actions.append(Action(QStringLiteral("navigation:2")));
        bench.module->processActions();
        break;
    case Asker::ModeChange:
        bench.module->setIdMainPoint(2);
        bench.host.navigation().setMode(DriveMode::AUTO);
        break;
    }
    QCOMPARE(bench.count("signalDrivePoint"), drivesAtOnce ? 1 : 0);
    QCOMPARE(m_microphone->isMuted(), muted);

    bench.finishSpeech();
    QCOMPARE(bench.requests({"signalDrivePoint"}), QStringList {"signalDrivePoint(2)"});
    QCOMPARE(bench.spoken(), spoken);
    QCOMPARE(bench.count("signalAnswersCaseReset"), start.isArray() ? 1 : 0);
    QVERIFY(bench.state().actions.isEmpty());
    QVERIFY(!bench.state().actions_running);
    QVERIFY(bench.arrived());
    QVERIFY(m_microphone->setMuted(false));
}

void tst_Navigation::arrivalReplica_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<QStringList>("anchorRequests");
    QTest::newRow("no anchor") << 0 << QStringList();
    QTest::newRow("the default anchor") << 5 << QStringList();
    QTest::newRow("an anchor of its own") << 7 << QStringList {"signalAnswersAnchor(7)"};
}

// The arrival replica is spoken with its first action; the others are queued, and every
// action is carried out and announced once.
void tst_Navigation::arrivalReplica()
{
    QFETCH(int, anchor);
    QFETCH(QStringList, anchorRequests);

    DriveBench bench({point(2, "Едем",
        {QJsonObject {{"text", "Это кафе"}, {"anchor", anchor}, {"animation", 4},
            {"action", "[quarnelCase:cancel][user:wave][script:bow]"}}})});
    bench.state().default_anchor = ID(5, QUuid());
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("navigation:2")));
    QVERIFY(bench.module->isNavigationSpeech() == false);
    QVERIFY(bench.arrived());
    QVERIFY(bench.module->isNavigationSpeech());
    bench.finishSpeech();

    QCOMPARE(bench.requests({"signalAnswersAnchor"}), anchorRequests);
    QCOMPARE(bench.spoken(), (QStringList {"Едем", "Это кафе"}));
    QCOMPARE(bench.requests({"signalAnswersCaseReset", "signalUserAction", "signalScriptStart"}),
        (QStringList {
            "signalUserAction(user:wave)", "signalAnswersCaseReset()", "signalScriptStart(bow)"}));
    QCOMPARE(bench.requests({"signalEyes"}).last(), QStringLiteral("signalEyes(4)"));
    QCOMPARE(bench.speechRequests().last().value(4).toInt(), int(Replica::NavigationPoint));
}

// An arrival action that starts the next drive: each arrival speaks and does its own, and the
// replica spoken stays as it was.
void tst_Navigation::tourKeepsEachArrival()
{
    DriveBench bench({point(2, "К кафе", {entry("Это кафе", "[navigation:3][user:after-cafe]")}),
        point(3, "К выходу", {entry("Это выход", "[user:after-exit]")})});
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("navigation:2")));
    QTRY_COMPARE(bench.count("signalDrivePoint"), 2);
    QCOMPARE(
        bench.requests({"signalUserAction"}), QStringList {"signalUserAction(user:after-cafe)"});
    const ReplicaPtr spoken = bench.state().current_replica;
    QCOMPARE(spoken->text(), QStringLiteral("Это кафе"));
    QCOMPARE(spoken->actions().size(), 2);
    QVERIFY(bench.state().navigation_replica != spoken);

    QVERIFY(bench.arrived());
    bench.finishSpeech();
    // The point's own text gives way to the arrival's.
    QCOMPARE(bench.spoken(), (QStringList {"К кафе", "Это кафе", "Это выход"}));
    QCOMPARE(bench.requests({"signalUserAction"}),
        (QStringList {"signalUserAction(user:after-cafe)", "signalUserAction(user:after-exit)"}));
    QCOMPARE(bench.requests({"signalDrivePoint"}),
        (QStringList {"signalDrivePoint(2)", "signalDrivePoint(3)"}));
    QCOMPARE(spoken->text(), QStringLiteral("Это кафе"));
}

void tst_Navigation::shutdown_data()
{
    QTest::addColumn<int>("battery");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("hostDrive");
    QTest::addColumn<bool>("shutsDown");
    const int critical = int(BatteryState::CRITICAL);
    QTest::newRow("critical, at point 0") << critical << 0 << false << true;
    QTest::newRow("critical, at point 0 on the host's own drive") << critical << 0 << true << true;
    QTest::newRow("normal, at point 0") << int(BatteryState::NORMAL) << 0 << false << false;
    QTest::newRow("low, at point 0") << int(BatteryState::LOW) << 0 << false << false;
    QTest::newRow("critical, at point 1") << critical << 1 << false << false;
}

// The robot shuts down when it arrives at point 0 with a critical battery.
void tst_Navigation::shutdown()
{
    QFETCH(int, battery);
    QFETCH(int, target);
    QFETCH(bool, hostDrive);
    QFETCH(bool, shutsDown);

    QFile record(m_records.filePath(QStringLiteral("sudo")));
    record.remove();
    DriveBench bench({point(0, "На зарядку", {entry("Я на зарядке")}), point(1, "Домой")});
    bench.host.navigation().reportBattery(BatteryState(battery));
    if (hostDrive)
        bench.host.navigation().drivePoint(target);
    else
        bench.module->processReplica(DialogueBench::replica(
            QString(), QStringLiteral("navigation:") + QString::number(target)));
    QVERIFY(bench.arrived());
    if (!shutsDown) {
        QVERIFY(!record.exists());
        return;
    }
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(
        QJsonDocument::fromJson(record.readAll()).array(), (QJsonArray {"shutdown", "-h", "now"}));
}

// A point the robot's own map lacks: the navigation stops the drive at once (status 3), and
// the module neither waits for an arrival nor speaks one.
void tst_Navigation::pointTheRobotCannotReach()
{
    DriveBench bench({point(1, "Домой"), point(2, "К кафе", {entry("Это кафе")})});
    QVERIFY(writeMap(mapOf({point(1, "Домой")})));
    QVERIFY(bench.host.navigation().loadMap(mapPath()));
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("navigation:2")));
    QCOMPARE(bench.requests({"signalDrivePoint"}), QStringList {"signalDrivePoint(2)"});
    QCOMPARE(bench.host.navigation().calls().every(QStringLiteral("status")),
        (QList<QVariantList> {{int(MovementStatus::STOP), 2}}));
    QVERIFY(!bench.host.navigation().isDriving());
    QVERIFY(!bench.state().navigating);
    QVERIFY(!bench.state().at_point);
    QCOMPARE(bench.state().movement_status, MovementStatus::STOP);

    // A late arrival report of the host changes nothing.
    bench.module->setDriveStatus(MovementStatus::FINISH);
    bench.finishSpeech();
    QVERIFY(!bench.state().at_point);
    QCOMPARE(bench.spoken(), QStringList {"К кафе"});
}

void tst_Navigation::obstacleChain_data()
{
    QTest::addColumn<bool>("processed");
    QTest::addColumn<QStringList>("chain");
    const QStringList backHome {"signalAnswersReset()", "signalDrivePause(false)",
        "signalDrivePause(false)", "signalDrivePoint(1)"};
    QTest::newRow("an obstacle in front")
        << true
        << QStringList {"signalDrivePause(true)", "signalScriptStart(face)",
               "signalDrivePause(false)", "signalScriptStart(act_down)"}
            + backHome;
    QTest::newRow("obstacles not processed")
        << false
        << QStringList {"signalDrivePause(false)", "signalScriptStart(act_down)"} + backHome;
}

/*
 * An obstacle in front pauses the drive for "face"; when it ends the drive goes on and the
 * actuator goes down ("act_down"), whose end completes the end of the interaction: back to
 * the main point. The drive simulator's travel stands still while paused.
 */
void tst_Navigation::obstacleChain()
{
    QFETCH(bool, processed);
    QFETCH(QStringList, chain);

    constexpr int travel = 400;
    DriveBench bench({point(1, "Домой"), point(2, "Едем")});
    bench.host.setSetting(QStringLiteral("/dialog/processFrontObstacle"), processed);
    bench.module->start();
    bench.host.navigation().setTravelTime(travel);
    bench.host.scripts().setDuration(travel * 3 / 2);
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("navigation:2")));
    bench.finishSpeech();
    bench.host.emissions().clear();

    bench.host.navigation().reportObstacle();
    QCOMPARE(bench.host.navigation().isPaused(), processed);
    if (processed) {
        // The obstacle's script outlasts the whole travel time: the travel waited.
        QTRY_COMPARE_WITH_TIMEOUT(bench.host.scripts().current(), QStringLiteral("act_down"), 3000);
        QVERIFY(!bench.state().at_point);
    }
    QTRY_VERIFY_WITH_TIMEOUT(bench.state().at_main_point, 5000);
    QCOMPARE(bench.requests({"signalDrivePause", "signalScriptStart", "signalAnswersReset",
                 "signalDrivePoint"}),
        chain);
    QVERIFY(bench.state().actuator_down);
    QVERIFY(!bench.state().obstacle_script_running);
}

void tst_Navigation::obstacleScriptGivesWayToTheActuator_data()
{
    QTest::addColumn<bool>("backToMainPoint");
    QTest::addColumn<QString>("drive");
    QTest::newRow("back to the main point") << true << "signalDrivePoint(1)";
    QTest::newRow("not back: to the point it stands at") << false << "signalDrivePoint(2)";
}

/*
 * Standing at a point other than the main one, the robot meets an obstacle; a queued
 * "act_down" goes before the running "face". The end of "act_down" then ends the obstacle's
 * scripts: the drive resumes, to the main point unless the host turned that off.
 */
void tst_Navigation::obstacleScriptGivesWayToTheActuator()
{
    QFETCH(bool, backToMainPoint);
    QFETCH(QString, drive);

    DriveBench bench({point(1, "Домой"), point(2, "К кафе")});
    bench.module->setBackToMainPoint(backToMainPoint);
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("navigation:2")));
    QVERIFY(bench.arrived());
    bench.finishSpeech();
    bench.host.emissions().clear();

    bench.host.navigation().reportObstacle();
    QCOMPARE(bench.host.scripts().current(), QStringLiteral("face"));
    bench.state().actions.append(Action(QStringLiteral("script:act_down")));
    bench.module->processActions();
    QCOMPARE(bench.host.scripts().current(), QStringLiteral("act_down"));
    QVERIFY(bench.state().obstacle_script_running);

    bench.host.scripts().finishScript();
    QCOMPARE(bench.requests({"signalScriptStart", "signalScriptCancel", "signalDrivePoint"}),
        (QStringList {"signalScriptStart(face)", "signalScriptCancel()",
            "signalScriptStart(act_down)", drive}));
    QVERIFY(!bench.state().obstacle_script_running);
    QVERIFY(bench.state().actions.isEmpty());
    QVERIFY(!bench.state().actions_running);
}

void tst_Navigation::firstChangeToAutomaticDrive_data()
{
    QTest::addColumn<bool>("useNavigation");
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("without navigation")
        << false << false
        << QStringList {
               "signalDrivePause(false)", "signalScriptCancel()", "signalScriptStart(act_down)"};
    QTest::newRow("without navigation, during an interaction") << false << true << QStringList();
    QTest::newRow("with navigation: to the main point")
        << true << false
        << QStringList {"signalScriptCancel()", "signalDrivePause(false)", "signalDrivePoint(1)",
               "signalTTSStart(Домой)"};
}

void tst_Navigation::firstChangeToAutomaticDrive()
{
    QFETCH(bool, useNavigation);
    QFETCH(bool, interaction);
    QFETCH(QStringList, requests);

    DriveBench bench({point(1, "Домой")}, DriveMode::MANUAL);
    bench.module->setUseNavigation(useNavigation);
    if (interaction) {
        bench.host.interaction().update();
        bench.host.emissions().clear();
    }
    bench.host.navigation().setMode(DriveMode::AUTO);
    QCOMPARE(bench.module->driveMode(), DriveMode::AUTO);
    const QStringList made = bench.driveRequests();
    QCOMPARE(made, requests);
}

void tst_Navigation::onlyTheChangeFromManualStartsAnything()
{
    DriveBench bench({point(1, "Домой")}, DriveMode::MANUAL);
    bench.host.navigation().setMode(DriveMode::AUTO);
    QVERIFY(bench.arrived());
    bench.finishSpeech();
    bench.host.emissions().clear();
    bench.host.navigation().setMode(DriveMode::AUTO);
    QCOMPARE(bench.driveRequests(), QStringList());

    // Back to manual drive empties the queue, and its wait ends.
    bench.state().actions.append(Action(QStringLiteral("sleep:60")));
    bench.module->processActions();
    QVERIFY(bench.state().actions_running);
    bench.host.navigation().setMode(DriveMode::MANUAL);
    QVERIFY(bench.state().actions.isEmpty());
    QVERIFY(!bench.state().actions_running);
    QVERIFY(!bench.timer("action_sleep_timer")->isActive());
    QCOMPARE(bench.driveRequests(), QStringList());
}

/*
 * On the way to another point the robot does not stop for an interaction, and its end waits
 * for the arrival; then the robot goes back to the main point.
 */
void tst_Navigation::interactionDuringADriveThenBackToTheMainPoint()
{
    DriveBench bench(
        {point(1, "Домой", {entry("Я дома")}), point(2, "К кафе", {entry("Это кафе")})});
    VelkaronDialogModulePrivate &d = bench.state();
    d.actuator_down = true;
    d.at_main_point = true;
    bench.module->processReplica(DialogueBench::replica(QString(), QStringLiteral("navigation:2")));
    bench.finishSpeech();

    bench.host.interaction().update();
    bench.host.interaction().finish();
    QVERIFY(d.finish_interaction_pending);
    QCOMPARE(bench.count("signalAnswersReset"), 0);
    QVERIFY(bench.arrived());
    QVERIFY(!d.finish_interaction_pending);

    QTRY_VERIFY(d.at_main_point);
    bench.finishSpeech();
    const QStringList made = bench.driveRequests();
    QCOMPARE(made,
        (QStringList {"signalDrivePause(false)", "signalDrivePoint(2)", "signalTTSStart(К кафе)",
            "signalTTSStart(Это кафе)", "signalAnswersReset()", "signalDrivePause(false)",
            "signalDrivePause(false)", "signalDrivePoint(1)", "signalTTSStart(Домой)",
            "signalTTSStart(Я дома)"}));
}

QTEST_MAIN(tst_Navigation)
#include "tst_navigation.moc"
