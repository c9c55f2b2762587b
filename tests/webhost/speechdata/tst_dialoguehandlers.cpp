/*
 * Drives the page's dialogue topics through three handlers added to a fresh DialogueRobot's broker
 * for each case: ReplicEventHandler, GetReplicHandler and AbortRobotReplicHandler, all sharing the
 * robot's replica context and, where passed, its plugin and dialogue module. Each case sends JSON
 * requests and checks what the host recorded (the plugin's requests, the speech service's start
 * calls, macro calls and emissions) and what the broker published on LOAD_REPLICA. initTestCase
 * prepares the database defaults, a microphone of the test's own and two sound files once. init
 * rebuilds the robot, installs a welcome app replica and a promo replica, then clears the host's
 * records so only each case's own requests show.
 */
#include "abortrobotreplichandler.h"
#include "databasedefaults.h"
#include "dialoguerobot.h"
#include "formchecks.h"
#include "getreplichandler.h"
#include "kandrilconstants.h"
#include "lyingflac.h"
#include "messagecapture.h"
#include "repliceventhandler.h"
#include "soundserver.h"
#include "testdatabase.h"
#include "testfiles.h"

#include <qtvelkaron/locations.h>

#include <QMediaPlayer>
#include <QPointer>
#include <QSqlDatabase>
#include <QtTest>

#include <memory>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::DialogueRobot;
using velkaron::test::MessageCapture;
using velkaron::test::TestDatabase;

namespace {

// The default category's uuid, written without braces into the defaults row and shown braced in
// expected strings.
const QUuid categoryKey
    = QUuid::fromString(QStringLiteral("{5e1d0c3a-0000-4000-8000-000000000004}"));
// The welcome replica's uuid, expected back in the replica form that GetReplicHandler publishes.
const QUuid replicaKey
    = QUuid::fromString(QStringLiteral("{5e1d0c3a-0000-4000-8000-0000000000aa}"));

// Renders a recorded argument for the expected strings: an ID with a null uuid prints as ID(5),
// otherwise with its braced uuid as ID(12 {...}); a FaceInfo prints its fields, or face() when
// empty; strings are quoted, so "welcome" cannot be confused with a bare value; anything else uses
// QVariant::toString.
QString describe(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<ID>()) {
        const ID id = value.value<ID>();
        return id.uuid().isNull()
            ? QStringLiteral("ID(%1)").arg(id.id())
            : QStringLiteral("ID(%1 %2)").arg(id.id()).arg(id.uuid().toString());
    }
    if (value.userType() == qMetaTypeId<FaceInfo>()) {
        const FaceInfo face = value.value<FaceInfo>();
        if (face.isEmpty())
            return QStringLiteral("face()");
        QStringList matches;
        for (const FaceInfo::FaceScore &score : face.matches())
            matches << QStringLiteral("%1/%2/%3").arg(score.type).arg(score.id).arg(score.score);
        // Emotion and matches go through one two-argument arg call, so %7 and %8 are filled in a
        // single pass and a percent sign in the emotion text is not read as a placeholder.
        return QStringLiteral("face(id=%1 type=%2 track=%3 tracking=%4 gender=%5 age=%6 "
                              "emotion=%7 matches=%8)")
            .arg(face.id())
            .arg(int(face.type()))
            .arg(face.idTrack())
            .arg(face.isTracking() ? "true" : "false")
            .arg(int(face.gender()))
            .arg(face.age())
            .arg(face.emotion(), matches.join(QLatin1Char(',')));
    }
    if (value.userType() == QMetaType::QString)
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    return value.toString();
}

// What a stand-in was asked, one call a line: "name(argument, ...)".
QStringList described(const StandinCalls &calls)
{
    QStringList lines;
    for (const StandinCalls::Call &call : calls.all()) {
        QStringList arguments;
        for (const QVariant &argument : call.arguments)
            arguments << describe(argument);
        // For example, an anchor call with ID 5 and no uuid becomes signalAnswersAnchor(ID(5)).
        lines << QStringLiteral("%1(%2)").arg(call.operation, arguments.join(QStringLiteral(", ")));
    }
    return lines;
}

// The texts the speech service was given, by the plugin and by the dialogue module.
QStringList spoken(DialogueRobot &robot)
{
    QStringList texts;
    // Keeps only the first argument of each start call, the text, in call order.
    for (const QVariantList &arguments : robot.host.speech().calls().every(QStringLiteral("start")))
        texts << arguments.value(0).toString();
    return texts;
}

} // namespace

/*
 * The page's dialogue requests on the real dialogue module and the stand-in robot: what
 * "dialog.say" asks of the robot and what the module then speaks, the abort, and the
 * replicas "dialog.replica.get" fetches. The default category comes from the robot
 * database's "defaults" row.
 */
class tst_DialogueHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void say_data();
    void say();
    void largestIdentityNumber();
    void stepWithoutReplicaOnlyLogs();
    void answerWithoutReplicaReachesTheModule();
    void abortCancelsAndClearsOnce();
    void abortBeforeTheHeldReplicaBegins();
    void heldSaysAbortsAndStops_data();
    void heldSaysAbortsAndStops();
    void getReplica_data();
    void getReplica();
    void everyReplyHasAFreshId();
    void pageReplicaActions_data();
    void pageReplicaActions();

private:
    // Created in initTestCase; DatabaseDefaults reads the default category from its defaults
    // table.
    TestDatabase m_database;
    // Lives for the whole run; heldSaysAbortsAndStops waits for it to be unmuted at the end of
    // each row.
    std::unique_ptr<velkaron::test::OwnMicrophone> m_microphone;
    // Rebuilt in init and dropped in cleanup, so no module, player or held replica carries over
    // from one case to the next.
    std::unique_ptr<DialogueRobot> m_robot;
};

void tst_DialogueHandlers::initTestCase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    // Row 4 carries pid 12 with the category key and row 5 has no key; the check below proves the
    // default is ID(12, categoryKey), the value every row without a category expects.
    QVERIFY(m_database.execute(
        QStringLiteral("insert into defaults (id, pid, pk) values (4, 12, '%1'), (5, 3, null)")
            .arg(categoryKey.toString(QUuid::WithoutBraces))));
    DatabaseDefaults::init(QSqlDatabase::database());
    QCOMPARE(DatabaseDefaults::defaultCategory(), ID(12, categoryKey));
    // Enables the kandril category's debug output, which the log-counting cases look for.
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
    m_microphone
        = std::make_unique<velkaron::test::OwnMicrophone>(QStringLiteral("dialoguehandlers"));
    QVERIFY2(m_microphone->isValid(), "no null source of its own on the sound server");
    const QString music = Locations::path(Locations::Music);
    QVERIFY(QDir().mkpath(music));
    // The 0.3 tone is the short sound of replicas marked ~, and the 24 * 3600 = 86400 FLAC is the
    // day-long one that only an abort, a stop or the module's end may keep from playing out.
    QVERIFY(velkaron::test::makeTone(music + QStringLiteral("/tone.wav"), 0.3));
    QVERIFY(velkaron::test::writeFile(
        music + QStringLiteral("/day.flac"), velkaron::test::silentFlac(24 * 3600)));
}

void tst_DialogueHandlers::init()
{
    m_robot = std::make_unique<DialogueRobot>();
    DialogueRobot &robot = *m_robot;
    // Only GetReplicHandler is handed broker.get(), and only the dialog.replica.get cases expect
    // published messages.
    robot.broker.add(new kandril::ReplicEventHandler(&robot.context, &robot.plugin, &robot.module));
    robot.broker.add(new kandril::GetReplicHandler(&robot.context, robot.broker.get()));
    robot.broker.add(
        new kandril::AbortRobotReplicHandler(&robot.context, &robot.plugin, &robot.module));
    // Keeps the LOAD_REPLICA messages that getReplica and everyReplyHasAFreshId inspect.
    robot.broker.record(constants::LOAD_REPLICA);

    // Its anchor 5 is what the say rows expect as signalAnswersAnchor(ID(5)), and its bracketed
    // actions come back without brackets in getReplica's published form.
    const ReplicaPtr welcome = ReplicaPtr::create();
    welcome->setId(ID(21, replicaKey));
    welcome->setText(QStringLiteral("Welcome to the {place}"));
    welcome->setScreenText(QStringLiteral("Welcome"));
    welcome->setAnchor(ID(5));
    welcome->setActions(QStringLiteral("[user:wave],[teleop:hello]"));
    welcome->setType(Replica::Type(7));
    // Answered for the step name welcome only; other steps, such as nowhere, find no replica.
    robot.host.answers().setAppReplica(QStringLiteral("welcome"), welcome);
    const ReplicaPtr promo = ReplicaPtr::create();
    promo->setText(QStringLiteral("Coffee is half price today"));
    promo->setType(Replica::Promo);
    // Answered by kind; the getReplica row asking kind 3 expects this replica back.
    robot.host.answers().setReplica(Replica::Promo, promo);

    // Only what the page's requests ask for.
    robot.host.requests().clear();
    robot.host.speech().calls().clear();
    robot.host.macros().calls().clear();
    robot.host.emissions().clear();
}

void tst_DialogueHandlers::cleanup()
{
    // Each case thus gets a new module and player, with no held replicas.
    m_robot.reset();
}

void tst_DialogueHandlers::say_data()
{
    QTest::addColumn<QByteArray>("request");
    // The plugin's requests, in order.
    QTest::addColumn<QStringList>("requests");
    // What the robot was given to speak, by the plugin and then by the dialogue module.
    QTest::addColumn<QStringList>("speech");
    // Only the putMacrosValue calls are compared; say filters out the other macro calls.
    QTest::addColumn<QStringList>("macros");

    // The default category as describe prints it.
    const QString defaultCategory = QStringLiteral("ID(12 %1)").arg(categoryKey.toString());
    // The expected plugin request for the welcome step: the step name, the category, the two use
    // flags and the face, with both flags true and an empty face by default.
    const auto welcomeAsked = [](const QString &category, const QString &flags = "true, true",
                                  const QString &face = "face()") {
        return QStringLiteral("signalGetAppReplica(\"welcome\", %1, %2, %3)")
            .arg(category, flags, face);
    };

    // Macros are put in name order, floor before place, because QJsonObject keeps its keys sorted;
    // the number 2 is put as the string "2".
    QTest::newRow("macros alone, in name order, speak nothing")
        << QByteArray(R"({"type": "dialog.say", "macroses": {"place": "hall", "floor": 2}})")
        << QStringList() << QStringList()
        << QStringList({"putMacrosValue(\"floor\", \"2\")", "putMacrosValue(\"place\", \"hall\")"});
    // terminate false becomes the second argument of signalTTSStart; the arguments after it stay
    // true, ID(0), 0 and false here.
    QTest::newRow("text without terminating")
        << QByteArray(R"({"type": "dialog.say", "text": "Hello", "terminate": false})")
        << QStringList({"signalTTSStart(\"Hello\", false, true, ID(0), 0, false)"})
        << QStringList({"Hello"}) << QStringList();
    // With no terminate key, the second argument is true.
    QTest::newRow("text terminates by default")
        << QByteArray(R"({"type": "dialog.say", "text": "Hi"})")
        << QStringList({"signalTTSStart(\"Hi\", true, true, ID(0), 0, false)"})
        << QStringList({"Hi"}) << QStringList();
    // An empty text gives no request and no speech.
    QTest::newRow("empty text speaks nothing")
        << QByteArray(R"({"type": "dialog.say", "text": ""})") << QStringList() << QStringList()
        << QStringList();
    // The handler keeps its own order of text, then step, then replica, so One is spoken first,
    // then the step's text, then Three; the macro is put before the step's text is spoken, since
    // {place} comes out as hall.
    QTest::newRow("text, step and replica in this order, with a macro")
        << QByteArray(R"({"type": "dialog.say", "text": "One", "macroses": {"place": "hall"},
                         "replica": {"text": "Three", "anchor": {"id": 6}}, "step": "welcome"})")
        << QStringList({"signalTTSStart(\"One\", true, true, ID(0), 0, false)",
               welcomeAsked(defaultCategory), "signalAnswersAnchor(ID(5))",
               "signalAnswersAnchor(ID(6))"})
        << QStringList({"One", "Welcome to the hall", "Three"})
        << QStringList({"putMacrosValue(\"place\", \"hall\")"});
    // A category given as a string replaces the default and is passed quoted; with no macros,
    // {place} is spoken as written.
    QTest::newRow("category by name")
        << QByteArray(R"({"type": "dialog.say", "step": "welcome", "category": "museum"})")
        << QStringList({welcomeAsked("\"museum\""), "signalAnswersAnchor(ID(5))"})
        << QStringList({"Welcome to the {place}"}) << QStringList();
    // An object with id and uuid is passed as one ID carrying both.
    QTest::newRow("category by identity")
        << QByteArray(R"({"type": "dialog.say", "step": "welcome",
                         "category": {"id": 7, "uuid": "{5e1d0c3a-0000-4000-8000-000000000007}"}})")
        << QStringList({welcomeAsked("ID(7 {5e1d0c3a-0000-4000-8000-000000000007})"),
               "signalAnswersAnchor(ID(5))"})
        << QStringList({"Welcome to the {place}"}) << QStringList();
    // None of these names a record: 4294967296 is one past the 4294967295 that
    // largestIdentityNumber accepts, and -1, 7.5, a string and a bool are not accepted either;
    // each gives ID(0) instead of the default category.
    for (const char *id : {"4294967296", "-1", "7.5", "\"7\"", "true"}) {
        QTest::addRow("category id %s names no record", id)
            << QByteArray(R"({"type": "dialog.say", "step": "welcome", "category": {"id": )") + id
                + "}}"
            << QStringList({welcomeAsked("ID(0)"), "signalAnswersAnchor(ID(5))"})
            << QStringList({"Welcome to the {place}"}) << QStringList();
    }
    // An explicit null differs from a missing key: it gives ID(0), not the default.
    QTest::newRow("category given as null is no default")
        << QByteArray(R"({"type": "dialog.say", "step": "welcome", "category": null})")
        << QStringList({welcomeAsked("ID(0)"), "signalAnswersAnchor(ID(5))"})
        << QStringList({"Welcome to the {place}"}) << QStringList();
    // use_biometry 0 counts as false, like use_general false, and terminate false changes nothing
    // that is asked here.
    QTest::newRow("flags") << QByteArray(
        R"({"type": "dialog.say", "step": "welcome", "use_general": false,
                         "use_biometry": 0, "terminate": false})")
                           << QStringList({welcomeAsked(defaultCategory, "false, false"),
                                  "signalAnswersAnchor(ID(5))"})
                           << QStringList({"Welcome to the {place}"}) << QStringList();
    // Members of the wrong type are skipped: age given as a string stays 0, and the match a, a
    // bare number, is left out; the other matches print in key order, b then c.
    QTest::newRow("face, members of other types skipped")
        << QByteArray(R"({"type": "dialog.say", "step": "welcome", "face": {"id": 5, "type": 2,
                         "is_tracking": true, "id_track": 3, "gender": 1, "age": "31",
                         "emotion": "happy", "matches": {"b": {"type": 2, "id": 42, "score": 0.5},
                         "a": 7, "c": {"type": 3, "id": 43, "score": 0.25}}}})")
        << QStringList({welcomeAsked(defaultCategory, "true, true",
                            "face(id=5 type=2 track=3 tracking=true gender=1 age=0 "
                            "emotion=happy matches=2/42/0.5,3/43/0.25)"),
               "signalAnswersAnchor(ID(5))"})
        << QStringList({"Welcome to the {place}"}) << QStringList();
    // When id, is_tracking, emotion and matches all have wrong types, nothing is taken and the
    // face prints as face().
    QTest::newRow("face of wrong types is an empty record")
        << QByteArray(R"({"type": "dialog.say", "step": "welcome", "face": {"id": "5",
                         "is_tracking": 1, "emotion": 3, "matches": [1]}})")
        << QStringList({welcomeAsked(defaultCategory), "signalAnswersAnchor(ID(5))"})
        << QStringList({"Welcome to the {place}"}) << QStringList();
    // The request for the step is made, but with no replica nothing is spoken and no anchor is
    // set.
    QTest::newRow("step without replica")
        << QByteArray(R"({"type": "dialog.say", "step": "nowhere"})")
        << QStringList({QStringLiteral("signalGetAppReplica(\"nowhere\", %1, true, true, face())")
                            .arg(defaultCategory)})
        << QStringList() << QStringList();
    // An empty replica object still reaches the module, which receives an anchor of ID(0).
    QTest::newRow("empty replica still reaches the module")
        << QByteArray(R"({"type": "dialog.say", "replica": {}})")
        << QStringList({"signalAnswersAnchor(ID(0))"}) << QStringList() << QStringList();
    // The text given as a number and the anchor id given as a string are skipped, so the anchor is
    // ID(0) and nothing is spoken.
    QTest::newRow("replica members of wrong types skipped")
        << QByteArray(R"({"type": "dialog.say", "replica": {"text": 5, "screen_text": "Shown",
                         "anchor": {"id": "6"}, "type": "3"}})")
        << QStringList({"signalAnswersAnchor(ID(0))"}) << QStringList() << QStringList();
    // An answer's replica is spoken by the module with no plugin request and no anchor call.
    QTest::newRow("answer spoken by the module, its anchor not set")
        << QByteArray(R"({"type": "dialog.say", "answer": {"source": 1, "question": "where",
                         "replica": {"text": "Upstairs", "anchor": {"id": 9}}}})")
        << QStringList() << QStringList({"Upstairs"}) << QStringList();
}

void tst_DialogueHandlers::say()
{
    QFETCH(QByteArray, request);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, speech);
    QFETCH(QStringList, macros);
    DialogueRobot &robot = *m_robot;
    robot.broker.requestJson(request);

    // Each record is compared whole, so an extra request or extra speech fails the row.
    QCOMPARE(described(robot.host.requests()), requests);
    QCOMPARE(spoken(robot), speech);
    QCOMPARE(
        described(robot.host.macros().calls()).filter(QStringLiteral("putMacrosValue")), macros);
    // A say never publishes anything to the page.
    QVERIFY(robot.broker.published().isEmpty());
}

void tst_DialogueHandlers::largestIdentityNumber()
{
    DialogueRobot &robot = *m_robot;
    robot.broker.requestJson(
        R"({"type": "dialog.say", "step": "welcome", "category": {"id": 4294967295},
                   "replica": {"text": "Five", "id": {"id": 4294967295}, "type": 6}})");
    // 4294967295, the largest 32-bit unsigned value, survives intact as the category ID.
    QCOMPARE(described(robot.host.requests()).value(0),
        QStringLiteral("signalGetAppReplica(\"welcome\", ID(4294967295), true, true, face())"));
    // The module speaks the replica under its own identity and kind.
    const QList<QVariantList> speech
        = robot.host.emissions().every(QStringLiteral("signalTTSStart"));
    // Two speech emissions: the welcome step's text first and Five second, hence index 1.
    QCOMPARE(speech.size(), 2);
    QCOMPARE(speech.at(1).value(0).toString(), QStringLiteral("Five"));
    // Argument 3 is the replica's id and argument 4 its type, 6.
    QCOMPARE(describe(speech.at(1).value(3)), QStringLiteral("ID(4294967295)"));
    QCOMPARE(speech.at(1).value(4).toInt(), 6);
}

void tst_DialogueHandlers::stepWithoutReplicaOnlyLogs()
{
    DialogueRobot &robot = *m_robot;
    MessageCapture log("kandril");
    robot.broker.requestJson(R"({"type": "dialog.say", "step": "nowhere"})");
    // A step with no replica yields one log line and not a single emission.
    QCOMPARE(log.count(QStringLiteral("Replic \"nowhere\" is empty")), 1);
    QVERIFY(robot.host.emissions().all().isEmpty());
}

void tst_DialogueHandlers::answerWithoutReplicaReachesTheModule()
{
    DialogueRobot &robot = *m_robot;
    robot.broker.requestJson(
        R"({"type": "dialog.say", "answer": {"source": 1, "question": "anything"}})");
    // The module took the empty replica as the answer's and had nothing to speak.
    QVERIFY(robot.host.emissions().count(QStringLiteral("signalEyes")) == 1);
    QVERIFY(spoken(robot).isEmpty());
    // The answer path asks the plugin nothing.
    QVERIFY(robot.host.requests().all().isEmpty());
}

void tst_DialogueHandlers::abortCancelsAndClearsOnce()
{
    DialogueRobot &robot = *m_robot;
    // Sets two macros for the abort to clear.
    robot.broker.requestJson(
        R"({"type": "dialog.say", "macroses": {"place": "hall", "city": "Riga"}})");
    // So that only the abort's own macro calls are compared.
    robot.host.macros().calls().clear();
    // The abort ignores text and macroses: it cancels speech once and removes each macro set
    // earlier, in name order, city before place, leaving none.
    robot.broker.requestJson(
        R"({"type": "dialog.robot.replic.abort", "text": "ignored", "macroses": {"x": 1}})");
    QCOMPARE(described(robot.host.requests()), QStringList({"signalTTSCancel()"}));
    QCOMPARE(robot.host.speech().calls().count(QStringLiteral("cancel")), 1);
    QCOMPARE(described(robot.host.macros().calls()),
        QStringList({"removeMacrosValue(\"city\")", "removeMacrosValue(\"place\")"}));
    QVERIFY(robot.host.macros().values().isEmpty());
}

// The page sends a replica whose sound the robot would wait for and, at once, the abort: the
// replica is held until the page's call has returned, so the abort comes before it began. That
// replica is the one aborted: its day-long sound never plays. The page's next replica is spoken.
void tst_DialogueHandlers::abortBeforeTheHeldReplicaBegins()
{
    DialogueRobot &robot = *m_robot;
    const QString music = Locations::path(Locations::Music);
    QVERIFY(QDir().mkpath(music));
    QVERIFY(velkaron::test::writeFile(
        music + QStringLiteral("/day.flac"), velkaron::test::silentFlac(24 * 3600)));
    // The module's player, found among its children; its stream and state show whether the day's
    // sound began.
    auto *player = robot.module.findChild<QMediaPlayer *>();
    QVERIFY(player);

    // A replica that plays the day would hold the test for it: the module's stop ends it.
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &robot.module, &VelkaronDialogModule::stop);
    // 60 s is far below the day-long sound, so a timer still active at the end means the sound
    // never played out.
    limit.start(60000);

    robot.broker.requestJson(R"({"type": "dialog.say", "replica": {"text": "after the sound",
        "actions": "[play:day.flac]"}})");
    robot.broker.requestJson(R"({"type": "dialog.robot.replic.abort"})");
    robot.broker.requestJson(R"({"type": "dialog.say", "replica": {"text": "next"}})");
    // QTRY_COMPARE runs the event loop until only next has been spoken; the held replica's text
    // never is.
    QTRY_COMPARE(spoken(robot), QStringList {QStringLiteral("next")});
    QVERIFY2(limit.isActive(), "the day's sound played");
    // No stream was opened and the player stays stopped.
    QVERIFY(!player->mediaStream());
    QCOMPARE(player->state(), QMediaPlayer::StoppedState);
}

void tst_DialogueHandlers::heldSaysAbortsAndStops_data()
{
    /*
     * What the page and the host do, in one event-loop turn: "A" says a replica with the text
     * A, "A~" one that plays a short sound first, "A~~" one that plays a day's sound first,
     * "A~~&B" one message with the replica A~~ and an answer whose replica is B, "text A" the
     * text A alone (the plugin asks for its speech); "abort" is the page's abort, "stop" the
     * module's stop, "end" its deletion. What follows "|" is done once the day's sound plays,
     * from the module's wait for it.
     */
    QTest::addColumn<QStringList>("steps");
    // What the robot said and the sounds it played, in order.
    QTest::addColumn<QStringList>("speech");
    QTest::addColumn<QStringList>("played");

    const QString tone = QStringLiteral("tone.wav");
    const QString day = QStringLiteral("day.flac");
    struct Row
    {
        const char *name;
        QStringList steps;
        QStringList speech;
        QStringList played;
    };
    // For example, in an abort between two held replicas, A~ and B~ are held and the abort drops
    // A, so B plays the tone and is spoken, then C: speech B, C and played tone; an abort made
    // with nothing held drops nothing later, so in two aborts before a say, B~ still plays and
    // speaks.
    const QList<Row> rows {
        {"an abort before the held replica begins", {"A~", "abort", "B"}, {"B"}, {}},
        {"an abort of nothing, then one while a say is held", {"abort", "A~", "abort", "B"}, {"B"},
            {}},
        {"an abort after a say is over, then one while a say is held",
            {"A", "abort", "B~", "abort", "C"}, {"A", "C"}, {}},
        {"an abort between two held replicas", {"A~", "B~", "abort", "C"}, {"B", "C"}, {tone}},
        {"two aborts with a say between them", {"A~", "abort", "B~", "abort", "C"}, {"C"}, {}},
        {"two aborts after two says", {"A~", "B~", "abort", "abort", "C"}, {"C"}, {}},
        {"two aborts before a say", {"A~", "abort", "abort", "B~"}, {"B"}, {tone}},
        {"the held replica's answer goes on", {"A~&B", "abort"}, {"B"}, {}},
        {"an abort while the sound plays", {"A~~", "B", "|", "abort", "C~"}, {"B", "C"},
            {day, tone}},
        {"two aborts while the sound plays, a say between them",
            {"A~~", "|", "abort", "B~", "abort", "C"}, {"C"}, {day}},
        {"two aborts while the sound plays, after a say", {"A~~", "B~", "|", "abort", "abort"}, {},
            {day}},
        {"two aborts while the first sound of a message plays",
            {"C~", "A~~&B", "|", "abort", "abort"}, {"C"}, {tone, day}},
        {"a stop before the held replicas begin", {"A~", "B~", "text C", "D", "stop"}, {}, {}},
        {"a stop while the sound plays", {"A~~", "B~", "text C", "D", "|", "stop"}, {}, {day}},
        {"a stop while the first sound of a message plays", {"C~", "A~~&B", "|", "stop"}, {"C"},
            {tone, day}},
        {"a say after the stop", {"A~~", "B", "|", "stop", "C~"}, {"C"}, {day, tone}},
        {"the module's end before the held replicas begin", {"A~", "text B", "end", "abort", "C"},
            {}, {}},
        {"the module's end while the sound plays",
            {"A~~", "B~", "text C", "D", "|", "end", "abort", "E"}, {}, {day}},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.steps << row.speech << row.played;
}

/*
 * The page's says behind a replica whose sound the robot waits for are held by the handler
 * until their turn: each abort drops the one replica it was meant for, and the module's stop or
 * end drops all of them. A text the page says last shows that everything before it is done.
 */
void tst_DialogueHandlers::heldSaysAbortsAndStops()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, speech);
    QFETCH(QStringList, played);
    DialogueRobot &robot = *m_robot;
    // Becomes null when the end step deletes the module, so later uses check it first.
    QPointer<VelkaronDialogModule> module(&robot.module);
    // A child of the module, so it too becomes null on the module's end.
    QPointer<QMediaPlayer> player = robot.module.findChild<QMediaPlayer *>();
    QVERIFY(player);
    // The module's microphone mute timer, checked idle at the end while the module lives.
    QTimer *mute = robot.module.findChild<QTimer *>(QStringLiteral("mic_mute_timer"));
    QStringList sounds;
    QObject listener;
    // Records the file name of each sound as it starts playing, which gives the played column.
    connect(player, &QMediaPlayer::stateChanged, &listener, [&](QMediaPlayer::State state) {
        if (state == QMediaPlayer::PlayingState)
            sounds << QFileInfo(velkaron::test::openedFilePath(player->mediaStream())).fileName();
    });
    // A day's sound that nothing ends would hold the test for the day.
    QTimer limit;
    limit.setSingleShot(true);
    // The module may already be gone after an end step, so stop is only called through a live
    // pointer.
    connect(&limit, &QTimer::timeout, &limit, [&] {
        if (module)
            module->stop();
    });
    // 90 s bounds the wait; the check after the run expects the timer still active.
    limit.start(90000);

    // The replica's text is the step's first letter; a trailing ~~ adds the day's sound and a
    // single ~ the tone, tested in that order because ~~ also ends with ~.
    const auto replica = [](const QString &step) {
        QJsonObject form {{"text", QString(step.at(0))}};
        if (step.endsWith(QLatin1String("~~")))
            form.insert(QStringLiteral("actions"), QStringLiteral("[play:day.flac]"));
        else if (step.endsWith(QLatin1Char('~')))
            form.insert(QStringLiteral("actions"), QStringLiteral("[play:tone.wav]"));
        return form;
    };
    // -1 means the row has no stop or end; otherwise it holds the count of script starts at that
    // moment, which must not grow afterwards.
    int scriptsAtTheStop = -1;
    const auto take = [&](const QString &step) {
        if (step == QLatin1String("abort")) {
            robot.broker.requestJson(R"({"type": "dialog.robot.replic.abort"})");
        } else if (step == QLatin1String("stop") || step == QLatin1String("end")) {
            scriptsAtTheStop = robot.host.emissions().count(QStringLiteral("signalScriptStart"));
            if (step == QLatin1String("stop"))
                robot.module.stop();
            else
                robot.endModule();
        } else if (step.startsWith(QLatin1String("text "))) {
            robot.broker.requestJson(
                QJsonDocument(QJsonObject {{"type", constants::SAY}, {"text", step.mid(5)}})
                    .toJson());
        } else {
            QJsonObject say {{"type", constants::SAY}};
            // A~~&B splits into the replica A~~ and an answer carrying the replica B.
            const QStringList parts = step.split(QLatin1Char('&'));
            say.insert(QStringLiteral("replica"), replica(parts.at(0)));
            if (parts.size() > 1)
                say.insert(
                    QStringLiteral("answer"), QJsonObject {{"replica", replica(parts.at(1))}});
            robot.broker.requestJson(QJsonDocument(say).toJson());
        }
    };
    // Said after every step, so once last is spoken everything before it is done.
    const auto sayLast
        = [&] { robot.broker.requestJson(R"({"type": "dialog.say", "text": "last"})"); };

    // The position of |, or -1 when absent: the steps before it run at once, the rest once the
    // day's sound is playing.
    const int during = steps.indexOf(QStringLiteral("|"));
    // With no |, the length is the whole list, so every step runs here.
    for (const QString &step : steps.mid(0, during < 0 ? steps.size() : during))
        take(step);
    QTimer playing;
    bool tookTheRest = during < 0;
    if (during < 0) {
        sayLast();
    } else {
        // Polled every 10 ms: the rest runs only when the player is playing and the newest sound
        // is day.flac, so a tone played first does not set it off.
        connect(&playing, &QTimer::timeout, &playing, [&] {
            if (!player || player->state() != QMediaPlayer::PlayingState
                || sounds.value(sounds.size() - 1) != QLatin1String("day.flac"))
                return;
            playing.stop();
            for (const QString &step : steps.mid(during + 1))
                take(step);
            sayLast();
            tookTheRest = true;
        });
        playing.start(10);
    }
    // Waits up to 60 s for last to be spoken.
    QTRY_VERIFY_WITH_TIMEOUT(spoken(robot).contains(QStringLiteral("last")), 60000);
    // Proves that the steps after | ran.
    QVERIFY(tookTheRest);
    QVERIFY2(limit.isActive(), "a day's sound played to the limit");

    // Appends last to the fetched list, so the expected speech ends with it.
    QCOMPARE(spoken(robot), speech << QStringLiteral("last"));
    QCOMPARE(sounds, played);
    // After a stop or end, no further script was started.
    if (scriptsAtTheStop >= 0)
        QCOMPARE(
            robot.host.emissions().count(QStringLiteral("signalScriptStart")), scriptsAtTheStop);
    // After an end, the module and its timer are gone; otherwise the mute timer must be idle.
    if (module)
        QVERIFY(!mute->isActive());
    // The microphone is unmuted again within 5 s, whatever the row did.
    QTRY_VERIFY_WITH_TIMEOUT(!m_microphone->isMuted(), 5000);
}

void tst_DialogueHandlers::getReplica_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QStringList>("requests");
    // The replica form replied; none when empty.
    QTest::addColumn<QByteArray>("reply");

    const QString defaultCategory = QStringLiteral("ID(12 %1)").arg(categoryKey.toString());
    // The welcome replica as published: null uuids written out in full, actions without their
    // brackets, url null and animation 0.
    const QByteArray welcome = QStringLiteral(R"({"id": {"id": 21, "uuid": "%1"},
        "anchor": {"id": 5, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "category": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
        "text": "Welcome to the {place}", "screen_text": "Welcome", "url": null,
        "actions": "user:wave,teleop:hello", "animation": 0, "type": 7})")
                                   .arg(replicaKey.toString())
                                   .toUtf8();

    QTest::newRow("step") << QByteArray(R"({"type": "dialog.replica.get", "step": "welcome"})")
                          << QStringList({QStringLiteral(
                                 "signalGetAppReplica(\"welcome\", %1, true, true, face())")
                                              .arg(defaultCategory)})
                          << welcome;
    // The step is tried first and, when it finds no replica, the kind is not tried: one request
    // and no reply.
    QTest::newRow("step first, the kind not tried when it has none")
        << QByteArray(R"({"type": "dialog.replica.get", "step": "nowhere", "replica_type": 3})")
        << QStringList({QStringLiteral("signalGetAppReplica(\"nowhere\", %1, true, true, face())")
                            .arg(defaultCategory)})
        << QByteArray();
    // A kind given as numeric text and a category given as a name replace the defaults; a face
    // with only id and age prints its other fields as type 0, track -1 and gender 0, and the
    // number 40.5 is kept as the age.
    QTest::newRow("kind as numeric text, with hints")
        << QByteArray(R"({"type": "dialog.replica.get", "replica_type": "3", "category": "bar",
                         "use_general": false, "face": {"id": 8, "age": 40.5}})")
        << QStringList({"signalGetReplica(3, \"bar\", false, true, face(id=8 type=0 track=-1 "
                        "tracking=false gender=0 age=40.5 emotion= matches=))"})
        << QByteArray(R"({"id": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
            "anchor": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
            "category": {"id": 0, "uuid": "{00000000-0000-0000-0000-000000000000}"},
            "text": "Coffee is half price today", "screen_text": "", "url": null,
            "actions": "", "animation": 0, "type": 3})");
    // Kind 1 has no replica: it is requested but not replied to.
    QTest::newRow("kind without replica")
        << QByteArray(R"({"type": "dialog.replica.get", "replica_type": 1})")
        << QStringList(
               {QStringLiteral("signalGetReplica(1, %1, true, true, face())").arg(defaultCategory)})
        << QByteArray();
    // Without step or replica_type, nothing is asked.
    QTest::newRow("neither step nor kind asks nothing")
        << QByteArray(R"({"type": "dialog.replica.get", "category": "bar"})") << QStringList()
        << QByteArray();
}

void tst_DialogueHandlers::getReplica()
{
    QFETCH(QByteArray, request);
    QFETCH(QStringList, requests);
    QFETCH(QByteArray, reply);
    DialogueRobot &robot = *m_robot;
    MessageCapture log("kandril");
    robot.broker.requestJson(request);

    QCOMPARE(described(robot.host.requests()), requests);
    QVERIFY(spoken(robot).isEmpty());
    // An empty reply column means nothing is published and one NO REPLIC log line is written.
    if (reply.isEmpty()) {
        QVERIFY(robot.broker.published().isEmpty());
        QCOMPARE(log.count(QStringLiteral("NO REPLIC")), 1);
        return;
    }
    QCOMPARE(robot.broker.published().size(), 1);
    // The published message is checked as JSON: its type and its replica member.
    const QJsonObject page = robot.broker.published().at(0).toJson();
    QCOMPARE(page.value("type").toString(), constants::LOAD_REPLICA);
    QCOMPARE(page.value("replica").toObject(), velkaron::test::json(reply.constData()));
    QCOMPARE(log.count(QStringLiteral("NO REPLIC")), 0);
}

void tst_DialogueHandlers::everyReplyHasAFreshId()
{
    DialogueRobot &robot = *m_robot;
    const QByteArray request = R"({"type": "dialog.replica.get", "step": "welcome",
              "id": "{5e1d0c3a-0000-4000-8000-0000000000ff}"})";
    // The same request is sent twice, each time with its own id.
    robot.broker.requestJson(request);
    robot.broker.requestJson(request);
    const QList<Message> replies = robot.broker.published();
    QCOMPARE(replies.size(), 2);
    const QUuid sent = QUuid::fromString(QStringLiteral("{5e1d0c3a-0000-4000-8000-0000000000ff}"));
    // The first reply's id is set, is not the request's id, and differs from the second reply's
    // id.
    QVERIFY(!replies.at(0).id().isNull());
    QVERIFY(replies.at(0).id() != sent);
    QVERIFY(replies.at(0).id() != replies.at(1).id());
}

void tst_DialogueHandlers::pageReplicaActions_data()
{
    QTest::addColumn<bool>("inAnswer");
    QTest::addColumn<QString>("actions");
    // On the map of point 3, in automatic drive: else the module drives nowhere.
    QTest::addColumn<bool>("driving");
    // The module's script and drive requests; "talk" for a talking gesture.
    QTest::addColumn<QStringList>("requests");
    // How many warnings the refused actions give.
    QTest::addColumn<int>("dropped");

    // The module's talking gesture, whose number pageReplicaActions replaces with talk; rows whose
    // refused script or sound leaves nothing in its place expect it.
    const QStringList talk {QStringLiteral("signalScriptStart(talk)")};
    struct Row
    {
        const char *name;
        QString actions;
        bool driving;
        QStringList requests;
        int dropped;
    };
    // Each refused action (a path leaving the folder or given in full, a backslash, a line break,
    // a blank or out-of-range point, a network address) gives one warning; in the row with two
    // scripts, wave takes the dropped one's place.
    const QList<Row> rows {
        {"a script", "[script:wave]", false, {"signalScriptStart(\"wave\")"}, 0},
        {"a script in a folder", "[script:greetings/wave]", false,
            {"signalScriptStart(\"greetings/wave\")"}, 0},
        {"a script leaving the folder", "[script:../../../var/evil]", false, talk, 1},
        {"a script by its path", "[script:/usr/bin/evil]", false, talk, 1},
        {"a script with a backslash", "[script:..\\..\\evil]", false, talk, 1},
        {"a script with a line break", "[script:wave\nact_down]", false, talk, 1},
        {"a script cancelled", "[script]", false, {"signalScriptCancel()"}, 0},
        {"the next action takes a dropped one's place", "[script:/bin/sh][script:wave]", false,
            {"signalScriptStart(\"wave\")"}, 1},
        {"a point", "[navigation:3]", true, {"signalDrivePoint(3)"}, 0},
        {"a point with a blank", "[navigation: 3]", true, {}, 1},
        {"a point beyond the drive's", "[navigation:65536]", true, {}, 1},
        {"no point", "[navigation:-1]", true, {}, 1},
        {"a sound outside the music folder", "[play:../outside.wav]", false, talk, 1},
        {"a sound by its path", "[play:/etc/hostname]", false, talk, 1},
        {"a sound by its address", "[play:http://127.0.0.1:9/a.wav]", false, talk, 1},
        {"actions a page may ask for", "[mute:0][sleep:0][question:Кофе&Да&Нет]", false, {}, 0},
    };
    // Every row runs twice, once with the replica alone and once inside an answer, so both paths
    // keep the same rules.
    for (const bool inAnswer : {false, true}) {
        for (const Row &row : rows) {
            QTest::addRow("%s, %s", inAnswer ? "answer" : "replica", row.name)
                << inAnswer << row.actions << row.driving << row.requests << row.dropped;
        }
    }
}

/*
 * A replica the page hands over, alone or in an answer, asks the robot for no more than the
 * page may ask through the topics made for each thing; a refused action is dropped with a
 * warning and the rest of the replica is spoken.
 */
void tst_DialogueHandlers::pageReplicaActions()
{
    QFETCH(bool, inAnswer);
    QFETCH(QString, actions);
    QFETCH(bool, driving);
    QFETCH(QStringList, requests);
    QFETCH(int, dropped);
    DialogueRobot &robot = *m_robot;
    // Driving rows write a map with points 1 and 3, switch on automatic drive with navigation, and
    // clear the emissions this setup caused.
    if (driving) {
        QVERIFY(QDir().mkpath(Locations::path(Locations::Resources)));
        QFile map(Locations::path(Locations::Resources) + QStringLiteral("/map.json"));
        QVERIFY(map.open(QIODevice::WriteOnly | QIODevice::Truncate));
        map.write(R"({"points": [{"id": 1}, {"id": 3}]})");
        map.close();
        robot.module.setDriveMode(DriveMode::AUTO);
        robot.module.setUseNavigation(true);
        robot.host.emissions().clear();
    }

    // The text is spoken in every row, whatever is dropped.
    const QJsonObject replica {{"text", "Сказано"}, {"actions", actions}};
    QJsonObject request {{"type", constants::SAY}};
    if (inAnswer)
        request.insert(QStringLiteral("answer"), QJsonObject {{"replica", replica}});
    else
        request.insert(QStringLiteral("replica"), replica);
    MessageCapture log("kandril");
    robot.broker.requestJson(QJsonDocument(request).toJson());

    // Talking gestures carry a number; it is replaced by talk so the rows can name them.
    static const QRegularExpression talking(
        QStringLiteral("^signalScriptStart\\(\"talk\\d+\"\\)$"));
    // Only script starts, script cancels and drive requests are compared.
    QStringList asked = described(robot.host.emissions())
                            .filter(QRegularExpression(
                                QStringLiteral("^signal(ScriptStart|ScriptCancel|DrivePoint)\\(")));
    asked.replaceInStrings(talking, QStringLiteral("signalScriptStart(talk)"));
    QCOMPARE(asked, requests);
    QCOMPARE(spoken(robot), QStringList {QStringLiteral("Сказано")});
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), dropped);
    // Each warning says the action is dropped and stays on one line, even when the action held a
    // line break.
    for (const QString &warning : warnings) {
        QVERIFY2(warning.contains(QStringLiteral("is dropped")), qPrintable(warning));
        QVERIFY2(!warning.contains(QLatin1Char('\n')), qPrintable(warning));
    }
}

QTEST_MAIN(tst_DialogueHandlers)
#include "tst_dialoguehandlers.moc"
