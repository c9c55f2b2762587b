#include "dialoguebench.h"
#include "messagecapture.h"
#include "warningfreetest.h"

#include <QDateTime>
#include <QtTest>

using velkaron::test::DialogueBench;
using velkaron::test::InspectableModule;
using velkaron::test::MessageCapture;

namespace {

// One entry of a names row: the face type decides how the person counts, and the name may be
// empty.
struct Person
{
    FaceInfo::Type type;
    QString name;
};

// The track and the id are set separately because the module keys present_users by track
// (value(10) below) while the database is keyed by id. Gender defaults to Unknown.
FaceInfoPtr face(qint64 track, qint64 id, FaceInfo::Type type, Gender gender = Gender::Unknown)
{
    auto result = FaceInfoPtr::create();
    result->setIdTrack(track);
    result->setId(id);
    result->setType(type);
    result->setGender(gender);
    return result;
}

// The name is stored as given. The expectations show the module upper-casing it when it speaks, so
// Анна becomes АННА.
UserData visitor(qint64 id, FaceInfo::Type type, const QString &name)
{
    UserData user;
    user.setInfo(*face(-1, id, type));
    user.setName(name);
    return user;
}

// Records the module's calls into the host's log of emissions, so that their order shows.
class LoggingQuestionHandler : public QuestionHandler
{
public:
    explicit LoggingQuestionHandler(StandinCalls &log)
        : m_log(log)
    { }
    // Only the text is logged; the choices and the flag are dropped, so each entry carries one
    // argument.
    void setQuestion(const QString &text, const QStringList &, bool) override
    {
        m_log.record(QStringLiteral("setQuestion"), {text});
    }
    void cancel() override { m_log.record(QStringLiteral("cancel")); }
    // Always false, so the module never sees a question still running.
    bool inWork() override { return false; }

private:
    StandinCalls &m_log;
};

} // namespace

// Needed so QTest::addColumn and QFETCH can hold a list of the local Person type.
Q_DECLARE_METATYPE(QList<Person>)

/*
 * The people in front of the robot and the interaction with them, on the stand-in host with
 * its users database and interaction service: the names the user macro speaks, a visitor's
 * record from first sight to leaving, when a greeting is asked for, what the end of an
 * interaction does, and short or fake appearances that end the real interaction.
 */
class tst_Presence : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void visitorLifecycle();
    void greetingRequest_data();
    void greetingRequest();
    void interactionEnd_data();
    void interactionEnd();
    void shortAndFakeFacesEndTheInteraction_data();
    void shortAndFakeFacesEndTheInteraction();
    void headResetWhenNobodyIsThere();
    void listeningLedOnChangesOnly();
    void withoutServicesNothingBreaks();
};

// The rows set the rules of getNames. Known names come first, upper-cased, and one stranger
// becomes человек. Several strangers, or several temporary visitors, become друзья. NoFace entries
// are skipped even when named. The settings can replace either word, and useSigns false gives an
// empty string.
void tst_Presence::names_data()
{
    QTest::addColumn<QList<Person>>("people");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("names");
    const auto known = [](const char *name) { return Person {FaceInfo::GeneralBase, name}; };
    const auto other = [](const char *name) { return Person {FaceInfo::TemporaryBase, name}; };
    const Person stranger {FaceInfo::UnknownFace, QString()};
    // Named on purpose, so the row proves a gone face is skipped for its type and not for lacking
    // a name.
    const Person gone {FaceInfo::NoFace, QStringLiteral("Пётр")};

    QTest::newRow("nobody") << QList<Person>() << QVariantMap() << "";
    QTest::newRow("one known and two strangers")
        << QList<Person> {known("Анна"), stranger, stranger} << QVariantMap() << "АННА и друзья";
    QTest::newRow("two known and a stranger") << QList<Person> {known("Анна"), known("Иван"),
        stranger} << QVariantMap() << "АННА, ИВАН и человек";
    QTest::newRow("a stranger alone") << QList<Person> {stranger} << QVariantMap() << "человек";
    QTest::newRow("a temporary visitor alone")
        << QList<Person> {other("Красавчик")} << QVariantMap() << "КРАСАВЧИК";
    QTest::newRow("two temporary visitors")
        << QList<Person> {other("Красавчик"), other("Красавица")} << QVariantMap() << "друзья";
    QTest::newRow("a temporary visitor without a name")
        << QList<Person> {known("Анна"), other("")} << QVariantMap() << "АННА и человек";
    QTest::newRow("gone faces count for nothing")
        << QList<Person> {gone, known("Анна")} << QVariantMap() << "АННА";
    QTest::newRow("the settings' words")
        << QList<Person> {known("Анна"), stranger} << QVariantMap {{"/dialog/unknownSign", "гость"}}
        << "АННА и гость";
    QTest::newRow("the settings' word for several")
        << QList<Person> {stranger, stranger} << QVariantMap {{"/dialog/friendsSign", "все"}}
        << "все";
    QTest::newRow("signs off") << QList<Person> {known("Анна"), stranger}
                               << QVariantMap {{"/dialog/useSigns", false}} << "";
}

void tst_Presence::names()
{
    QFETCH(QList<Person>, people);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, names);
    DialogueBench bench;
    // Applied before any module call; getNames reads them without start().
    for (auto setting = settings.constBegin(); setting != settings.constEnd(); ++setting)
        bench.host.setSetting(setting.key(), setting.value());
    QMap<qint64, UserData> users;
    // Both arguments read users.size() before the insert, so key and id are equal. Three people
    // get 1, 2 and 3, and the map keeps the row's order.
    for (const Person &person : qAsConst(people))
        users.insert(users.size() + 1, visitor(users.size() + 1, person.type, person.name));
    QCOMPARE(bench.module->getNames(users), names);
}

void tst_Presence::visitorLifecycle()
{
    DialogueBench bench;
    bench.module->start();
    StandinUsersDatabase &users = bench.host.users();
    QVERIFY(users.addUser(visitor(7, FaceInfo::GeneralBase, QStringLiteral("Иван"))));
    // Adding Иван logged calls; clearing them makes the counts below cover only setFaceInfo.
    users.calls().clear();

    // A new face of the temporary base is added once, as met now and last seen yesterday.
    const QDateTime before = QDateTime::currentDateTime();
    bench.module->setFaceInfo(
        {face(10, 42, FaceInfo::TemporaryBase, Gender::Male), face(11, 7, FaceInfo::GeneralBase)});
    QCOMPARE(users.calls().count(QStringLiteral("addUser")), 1);
    const UserData added = users.users().value(42);
    QCOMPARE(added.info().id(), qint64(42));
    QVERIFY(added.acquaintanceDate() >= before);
    // Midnight of the day before the test began. For example, a test started during 5 March
    // expects 4 March 00:00.
    QCOMPARE(added.lastVisit(), QDateTime(before.date().addDays(-1), QTime(0, 0)));
    // The temporary face has no stored name, yet it is given one from its gender: Male gives
    // КРАСАВЧИК here, and Female gives КРАСАВИЦА in the last test.
    QCOMPARE(bench.state().present_users.value(10).name(), QStringLiteral("КРАСАВЧИК"));
    QCOMPARE(bench.host.macros().userName(), QStringLiteral("ИВАН и КРАСАВЧИК"));

    // The same faces again: taken from the previous update, the database is not asked.
    const int asked = users.calls().count(QStringLiteral("getUser"));
    bench.module->setFaceInfo(
        {face(10, 42, FaceInfo::TemporaryBase, Gender::Male), face(11, 7, FaceInfo::GeneralBase)});
    QCOMPARE(users.calls().count(QStringLiteral("getUser")), asked);
    QCOMPARE(bench.state().present_users.value(10).name(), QStringLiteral("КРАСАВЧИК"));

    // Under a new track the added visitor is found by its face, not added again.
    bench.module->setFaceInfo(
        {face(12, 42, FaceInfo::TemporaryBase, Gender::Male), face(11, 7, FaceInfo::GeneralBase)});
    QCOMPARE(users.calls().count(QStringLiteral("addUser")), 1);
    // Exactly one lookup, for track 12; the unchanged track 11 is still served from the previous
    // update.
    QCOMPARE(users.calls().count(QStringLiteral("getUser")), asked + 1);

    // No longer recognised: the record goes.
    bench.module->setFaceInfo(
        {face(12, 42, FaceInfo::UnknownFace), face(11, 7, FaceInfo::GeneralBase)});
    QVERIFY(bench.state().present_users.value(12).name().isEmpty());
    QCOMPARE(bench.host.macros().userName(), QStringLiteral("ИВАН и человек"));

    // A recognised person who leaves was here now.
    bench.module->setFaceInfo({face(11, 7, FaceInfo::NoFace)});
    // One update, for id 7 leaving; the dropped temporary record caused none.
    QCOMPARE(users.calls().count(QStringLiteral("updateUser")), 1);
    QVERIFY(users.users().value(7).lastVisit() >= before);
    QVERIFY(bench.state().present_users.isEmpty());
}

// The first row is the baseline that greets once; each later row changes one or two columns from
// it. The last column is the expected number of involveMainUser requests.
void tst_Presence::greetingRequest_data()
{
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<qint64>("previousMain");
    QTest::addColumn<int>("mainType");
    QTest::addColumn<bool>("speaking");
    QTest::addColumn<bool>("scriptWithAudio");
    QTest::addColumn<bool>("hearing");
    QTest::addColumn<bool>("hearingBlocks");
    QTest::addColumn<int>("greetings");

    QTest::newRow("a main person after nobody")
        << true << qint64(-2) << 2 << false << false << false << false << 1;
    QTest::newRow("an unrecognised main person")
        << true << qint64(-2) << 1 << false << false << false << false << 1;
    QTest::newRow("outside an interaction")
        << false << qint64(-2) << 2 << false << false << false << false << 0;
    QTest::newRow("straight after another main person")
        << true << qint64(8) << 2 << false << false << false << false << 0;
    QTest::newRow("the main face not in view")
        << true << qint64(-2) << 0 << false << false << false << false << 0;
    QTest::newRow("while speaking")
        << true << qint64(-2) << 2 << true << false << false << false << 0;
    QTest::newRow("during a script with audio")
        << true << qint64(-2) << 2 << false << true << false << false << 0;
    QTest::newRow("while hearing the visitor")
        << true << qint64(-2) << 2 << false << false << true << false << 1;
    QTest::newRow("while hearing, when that blocks")
        << true << qint64(-2) << 2 << false << false << true << true << 0;
}

void tst_Presence::greetingRequest()
{
    QFETCH(bool, interaction);
    QFETCH(qint64, previousMain);
    QFETCH(int, mainType);
    QFETCH(bool, speaking);
    QFETCH(bool, scriptWithAudio);
    QFETCH(bool, hearing);
    QFETCH(bool, hearingBlocks);
    QFETCH(int, greetings);
    DialogueBench bench;
    // Read by the module, so it is set before start().
    bench.host.setSetting(QStringLiteral("/dialog/asrBlockGreeting"), hearingBlocks);
    // Gives the script a property, so starting it counts as a script with audio in the row that
    // does so.
    bench.host.scripts().setProperties(QStringLiteral("song"), {QStringLiteral("play")});
    bench.module->start();
    if (interaction)
        bench.host.interaction().update();
    if (speaking) {
        bench.module->speakThis(QStringLiteral("Минуточку"));
        // Polls until speaking is reported, since it may not be set at once.
        QTRY_VERIFY(bench.module->isSpeaking());
    }
    QString text;
    if (scriptWithAudio)
        QVERIFY(bench.module->startActionScript(QStringLiteral("song"), text));
    bench.module->setASRProcess(hearing);
    // The previous main person is set first, so the switch to 7 happens after either nobody or
    // person 8.
    bench.module->setFaceGeneral(previousMain);
    bench.module->setFaceGeneral(7);

    // Track 3 carries id 7, matching the main person just set; the row's int is cast straight to
    // the face type.
    bench.module->setFaceInfo({face(3, 7, FaceInfo::Type(mainType))});
    QCOMPARE(bench.count("involveMainUser"), greetings);
    // Once per main person.
    bench.module->setFaceInfo({face(3, 7, FaceInfo::Type(mainType))});
    QCOMPARE(bench.count("involveMainUser"), greetings);
}

void tst_Presence::interactionEnd_data()
{
    QTest::addColumn<bool>("autoDrive");
    QTest::addColumn<bool>("actuatorDown");
    QTest::addColumn<QStringList>("requests");

    QTest::newRow("the actuator goes down")
        << false << false
        << QStringList {"signalAnswersReset()", "cancel()", "signalScriptStart(act_down)"};
    QTest::newRow("the drive goes on with the queue set aside")
        << true << true
        << QStringList {"signalAnswersReset()", "cancel()", "signalDrivePause(false)",
               "signalScriptStart(wave)"};
    QTest::newRow("a standing robot waits for its actuator")
        << true << false
        << QStringList {"signalAnswersReset()", "cancel()", "signalScriptStart(act_down)"};
}

void tst_Presence::interactionEnd()
{
    QFETCH(bool, autoDrive);
    QFETCH(bool, actuatorDown);
    QFETCH(QStringList, requests);
    DialogueBench bench;
    // Installed before start() so the module's cancel() lands in the same log as its signals.
    LoggingQuestionHandler handler(bench.host.emissions());
    bench.module->setQuestionHandler(&handler);
    bench.host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    bench.module->start();
    // Given in seconds: 5 becomes the 5000 ms interval checked at the end.
    bench.module->setTimeoutPromo(5);
    VelkaronDialogModulePrivate &d = bench.state();
    // Private state is set directly before the interaction begins, because update() decides from
    // it whether to set the queue aside.
    d.drive_mode = autoDrive ? DriveMode::AUTO : DriveMode::MANUAL;
    d.actuator_down = actuatorDown;
    d.at_main_point = true;
    d.anchor = ID(9, QUuid());
    d.actions = {Action(QStringLiteral("script:wave"))};
    bench.host.interaction().update();
    // In automatic drive the queue is set aside for the interaction.
    QCOMPARE(d.actions.isEmpty(), autoDrive);
    // Queue and log are emptied so only what finish() produces is compared.
    d.actions.clear();
    bench.host.emissions().clear();

    bench.host.interaction().finish();
    // The host's emissions are filtered to these names and rendered as name(argument). The order
    // shows answers reset first, then the question cancel, then drive or script.
    QCOMPARE(
        bench.requests({"signalAnswersReset", "cancel", "signalDrivePause", "signalScriptStart"}),
        requests);
    QCOMPARE(d.anchor, d.default_anchor);
    QVERIFY(bench.timer("promo_text_timer")->isActive());
    QCOMPARE(bench.timer("promo_text_timer")->interval(), 5000);
}

// timeoutFakeFaces is 0.5 s, i.e. 500 ms. A face that appears right at the start and leaves at
// once ends the interaction. Staying 700 ms, past the window, keeps it, and so does arriving 150
// ms late. A fake face ends it even late, but only when tracked.
void tst_Presence::shortAndFakeFacesEndTheInteraction_data()
{
    QTest::addColumn<int>("comeAfter");
    QTest::addColumn<int>("stay");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<bool>("fake");
    QTest::addColumn<bool>("ends");

    QTest::newRow("faces at the start that vanish soon") << 0 << 0 << false << false << true;
    QTest::newRow("faces at the start that stay") << 0 << 700 << false << false << false;
    QTest::newRow("faces that come later") << 150 << 0 << false << false << false;
    QTest::newRow("a tracked fake face") << 150 << 150 << true << true << true;
    QTest::newRow("a fake face not tracked") << 150 << 150 << false << true << false;
}

void tst_Presence::shortAndFakeFacesEndTheInteraction()
{
    QFETCH(int, comeAfter);
    QFETCH(int, stay);
    QFETCH(bool, tracked);
    QFETCH(bool, fake);
    QFETCH(bool, ends);
    DialogueBench bench;
    bench.host.setSetting(QStringLiteral("/dialog/timeoutFakeFaces"), 0.5);
    bench.module->start();
    bench.host.interaction().update();
    if (comeAfter > 0)
        QTest::qWait(comeAfter);
    const FaceInfoPtr visitorFace = face(1, 5, FaceInfo::UnknownFace);
    visitorFace->setTracking(tracked);
    visitorFace->setFakeFace(fake);
    bench.module->setFaceInfo({visitorFace});
    if (stay > 0)
        QTest::qWait(stay);
    // An empty list means everyone has left, which is when the module judges the appearance.
    bench.module->setFaceInfo({});

    QCOMPARE(bench.count("finishInteractions") > 0, ends);
    // The robot's interaction itself is over, not only the module's.
    QCOMPARE(bench.host.interaction().state() == IInteractionService::State::NonInteraction, ends);
    QCOMPARE(bench.state().in_interaction, !ends);
}

void tst_Presence::headResetWhenNobodyIsThere()
{
    DialogueBench bench;
    bench.host.setSetting(QStringLiteral("/dialog/resetHeadTimeout"), 0.05);
    bench.host.scripts().setProperties(QStringLiteral("head_reset"), {QStringLiteral("head")});
    bench.module->start();
    // Found by object name inside the module.
    QTimer *timer = bench.timer("head_reset_timer");
    bench.module->setFaceInfo({face(1, 5, FaceInfo::UnknownFace)});
    // Someone is in view, so no reset is pending.
    QVERIFY(!timer->isActive());
    bench.module->setFaceInfo({});
    // The 0.05 s setting becomes 50 ms.
    QCOMPARE(timer->interval(), 50);
    // Waits for the timer to fire and start the head_reset script.
    QTRY_COMPARE(
        bench.requests({"signalScriptStart"}), QStringList {"signalScriptStart(head_reset)"});
    QVERIFY(bench.state().head_reset_done);

    // A zero timeout disables the reset: the next empty update leaves the timer stopped and clears
    // the done flag.
    bench.host.setSetting(QStringLiteral("/dialog/resetHeadTimeout"), 0);
    bench.module->setFaceInfo({});
    QVERIFY(!timer->isActive());
    QVERIFY(!bench.state().head_reset_done);
}

// No start() is needed. A repeated true is ignored, so three calls give two LED emissions:
// listening, then heard.
void tst_Presence::listeningLedOnChangesOnly()
{
    DialogueBench bench;
    bench.module->setASRProcess(true);
    bench.module->setASRProcess(true);
    bench.module->setASRProcess(false);
    const Led listening = bench.state().led_listening;
    const Led heard = bench.state().led_heard;
    const QList<QVariantList> leds = bench.host.emissions().every(QStringLiteral("signalLed"));
    QCOMPARE(leds.size(), 2);
    QCOMPARE(leds.first().value(0).value<Led>().type(), listening.type());
    QCOMPARE(leds.last().value(0).value<Led>().type(), heard.type());
}

// A host that did not inject the users database and the macros replacer gets warnings.
void tst_Presence::withoutServicesNothingBreaks()
{
    // A bare module with no bench, so neither the users database nor the macros replacer is
    // injected.
    InspectableModule module;
    // Created before start() so the warnings from every call are captured.
    MessageCapture messages;
    module.start();
    module.setFaceGeneral(42);
    module.setFaceInfo({face(1, 42, FaceInfo::TemporaryBase, Gender::Female)});
    // Even without a database the name is derived from the gender.
    QCOMPARE(module.userInfo().name(), QStringLiteral("КРАСАВИЦА"));
    module.processReplica(DialogueBench::replica(QStringLiteral("Привет")));
    module.setFaceInfo({face(1, 42, FaceInfo::NoFace)});
    module.stop();
    // Counts warnings whose text contains the phrase; each bool adds 0 or 1.
    const auto warningsAbout = [&messages](const char *service) {
        int count = 0;
        for (const auto &message : messages.messages())
            count += message.type == QtWarningMsg && message.text.contains(QLatin1String(service));
        return count;
    };
    // Looked up, lost.
    QCOMPARE(warningsAbout("no users database"), 2);
    // Two face updates, the replica, stop.
    QCOMPARE(warningsAbout("no macros replacer"), 4);
}

// Creates the application object and runs the private slots, each _data method feeding its test.
QTEST_MAIN(tst_Presence)

#include "tst_presence.moc"
