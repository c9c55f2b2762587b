/*
 * Drives robot events through a host widget's event methods and checks what a real page receives.
 * One page bench, opened once in initTestCase, is shared by every test. init gives it a fresh
 * default handler set, a fresh warning capture and an empty page record, so each test sees only
 * its own messages. Tests call event methods directly, then use allPageMessages as a fence: it
 * publishes a marker and waits until the page has it. In-process messages are caught with
 * ScopedHandler subscriptions on the widget's broker.
 */
#include "formchecks.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "pageforms.h"
#include "robotbench.h"
#include "scopedhandler.h"
#include "webenginetestmain.h"

#include <QtTest>

#include <functional>
#include <memory>

using kandril::Kandril;
using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::isBracedUuid;
using velkaron::test::json;
using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::PageBench;
using velkaron::test::PageDriver;
using velkaron::test::PluginBench;
using velkaron::test::ScopedHandler;

using Event = std::function<void(Kandril &)>;
// Registers the std::function type with the meta-type system, so it can be a QTest data column and
// be read back with QFETCH.
Q_DECLARE_METATYPE(Event)

namespace {

// One fixed uuid serves as the replica id's second part and as a value inside applicationFinish's
// data, so the expected JSON can spell it out as braced text.
const QUuid ticket(QStringLiteral("{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9}"));

// Builds a new replica on each call. The data rows build their expected page form from a separate
// call, so sender and expectation share field values but no object.
ReplicaPtr greetingReplica()
{
    const ReplicaPtr replica = ReplicaPtr::create();
    replica->setId(ID(21, ticket));
    replica->setText(QStringLiteral("Здравствуйте, {user}!"));
    replica->setScreenText(QStringLiteral("Здравствуйте!"));
    replica->setActions(QStringLiteral("[script:wave][sleep:1]"));
    replica->setType(Replica::GreetingKnown);
    return replica;
}

// The hasUser row expects these values as they reach the page: user_id 42 from the face id, age
// 28, gender 2 for Female, the name in upper case, and the acquaintance time as date and time text
// joined by a space.
UserData visitor()
{
    UserData user;
    FaceInfo face;
    face.setId(42);
    face.setAge(28);
    face.setGender(Gender::Female);
    user.setInfo(face);
    user.setName(QStringLiteral("Ольга"));
    user.setAcquaintanceDate(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
    return user;
}

// Builds a tracked unknown face on the given track with one match (type 1, id 500, score 0.25).
// The face test expects each face to reach the page with exactly that match, keyed by a braced
// uuid.
FaceInfoPtr faceOn(qint64 track)
{
    const FaceInfoPtr face = FaceInfoPtr::create();
    face->setType(FaceInfo::UnknownFace);
    face->setIdTrack(track);
    face->setTracking(true);
    face->setMatches({{1, 500, 0.25}});
    return face;
}

// A host widget of a host's own that takes Qt's custom events too.
class EventTakingKandril : public Kandril
{
public:
    // Counts Qt events delivered to customEvent(QEvent *), so the test can tell that path apart
    // from the variant-map event method of the same name.
    int qtEvents = 0;

protected:
    // Counts the event, then forwards it to the base so Kandril's own handling still runs.
    void customEvent(QEvent *event) override
    {
        ++qtEvents;
        Kandril::customEvent(event);
    }
};

} // namespace

/*
 * Robot events from the host widget's event methods to a real page, after the default
 * handler set: each message as the page receives it, the face data that stays in process,
 * the replica context cleared after a replica, and null records refused.
 */
class tst_KandrilEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eventReachesThePageInItsForm_data();
    void eventReachesThePageInItsForm();
    void faceDataStaysInProcessBeforeThePageLearnsOfTheFaces();
    void replicaFinishClearsTheContextOnceItExists();
    void nullRecordsAreRefused();
    void qtCustomEventsStillArrive();

private:
    // Publishes a marker and waits until the page has it: everything before it has arrived.
    QList<QJsonObject> allPageMessages();

    // Lives for the whole test case, because the page is opened only once; init clears its record
    // between tests.
    std::unique_ptr<PageBench> m_page;
    std::unique_ptr<PluginBench> m_robot;
    std::unique_ptr<ModuleBench> m_dialogue;
    // Recreated in init and reset in cleanup, so the warnings it holds belong to a single test.
    std::unique_ptr<MessageCapture> m_log;
};

void tst_KandrilEvents::initTestCase()
{
    m_page = std::make_unique<PageBench>();
    m_robot = std::make_unique<PluginBench>();
    m_dialogue = std::make_unique<ModuleBench>();
    // Every test relies on this one open page; if it fails to open, the whole case stops here.
    QVERIFY(m_page->open());
}

// A fresh handler set for every test: what a test subscribed itself goes with the old one.
void tst_KandrilEvents::init()
{
    m_page->widget.defaultHandlers(m_robot->plugin.get(), m_dialogue->module.get());
    m_log = std::make_unique<MessageCapture>("kandril");
    // Without this, messages from earlier tests would still be in the record and would throw off
    // allPageMessages' counts.
    m_page->page.clearRecord();
}

void tst_KandrilEvents::cleanup()
{
    m_log.reset();
}

QList<QJsonObject> tst_KandrilEvents::allPageMessages()
{
    // The fence only holds if messages reach the page in the order they were published: once the
    // marker arrives, everything sent before it has arrived.
    m_page->widget.infoWaveFinish();
    const bool marked = PageDriver::waitFor([&] {
        const QList<QJsonObject> received = m_page->page.received();
        return !received.isEmpty()
            && received.last().value("type").toString() == constants::SYSTEM_INFO_WAVE_FINISH;
    });
    // On a timeout it returns an empty list, so callers fail their size checks instead of reading
    // a partial record.
    if (!marked)
        return {};
    QList<QJsonObject> received = m_page->page.received();
    // Only the marker is dropped; the wait above guarantees it is the last entry.
    received.removeLast();
    return received;
}

void tst_KandrilEvents::eventReachesThePageInItsForm_data()
{
    QTest::addColumn<Event>("event");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QJsonObject>("attributes");

    // An empty attribute object means the page message must carry nothing beyond id and type.
    QTest::newRow("lostUser") << Event([](Kandril &k) { k.lostUser(); }) << constants::USER_LOST
                              << QJsonObject();
    QTest::newRow("updateSettings") << Event([](Kandril &k) { k.updateSettings(); })
                                    << constants::SETTINGS_UPDATE << QJsonObject();
    // Unchanged, but for what the message itself puts under "id" and "type".
    QTest::newRow("customEvent")
        << Event([](Kandril &k) {
               // The "id" and "type" given here are overridden by the message's own, which is why
               // the expected object leaves them out: the test takes those two keys off before
               // comparing.
               k.customEvent({{"level", 3}, {"tags", QStringList {"a", "b"}},
                   {"nested", QVariantMap {{"ok", true}}}, {"id", "mine"}, {"type", "mine"}});
           })
        << constants::CUSTOM_EVENT_CORE
        << json(R"({"level": 3, "tags": ["a", "b"], "nested": {"ok": true}})");
    QTest::newRow("scriptEnd") << Event([](Kandril &k) { k.scriptEnd(); }) << constants::SCRIPTS_END
                               << QJsonObject();
    QTest::newRow("infoWaveStart") << Event([](Kandril &k) { k.infoWaveStart(); })
                                   << constants::SYSTEM_INFO_WAVE_START << QJsonObject();
    QTest::newRow("hasUser: user_id beside the message's id")
        << Event([](Kandril &k) { k.hasUser(visitor()); }) << constants::USER_HAS
        << json(R"({"user_id": 42, "age": 28, "gender": 2, "name": "ОЛЬГА",
               "meet_date": "2023-01-02 03:04:05", "last_visit": "", "untouch": false,
               "action": 0, "extra_data": ""})");
    QTest::newRow("userSaid") << Event([](Kandril &k) { k.userSaid("где кафе", true); })
                              << constants::USER_SAID
                              << json(R"({"text": "где кафе", "is_finish": true})");
    QTest::newRow("robotReplicStart")
        << Event([](Kandril &k) { k.robotReplicStart("Привет"); }) << constants::ROBOT_REPLIC_START
        << json(R"({"text": "Привет"})");
    QTest::newRow("userAction") << Event([](Kandril &k) {
        k.userAction({"pay", "", "100"});
    }) << constants::USER_ACTION << json(R"({"meta": ["pay", "", "100"]})");
    QTest::newRow("applicationFinish: a uuid inside the data")
        << Event([](Kandril &k) {
               k.applicationFinish("org.velkaron.survey", RetData::FinishStatus(3),
                   QVariantMap {{"ticket", ticket}, {"answers", QVariantList {1, "two"}}});
           })
        << constants::APPLICATION_FINISH
        << json(R"({"name": "org.velkaron.survey", "status": 3, "data":
               {"ticket": "{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9}", "answers": [1, "two"]}})");
    QTest::newRow("driveMode") << Event([](Kandril &k) { k.driveMode(DriveMode::AUTO); })
                               << constants::DRIVE_MODE << json(R"({"mode": 1})");
    QTest::newRow("driveStatus") << Event([](Kandril &k) { k.driveStatus(MovementStatus(2)); })
                                 << constants::DRIVE_STATUS << json(R"({"status": 2})");
    QTest::newRow("driveChargerStatus")
        << Event([](Kandril &k) { k.driveChargerStatus(ChargerMovementStatus(-4)); })
        << constants::DRIVE_CHARGE << json(R"({"charge": -4})");
    // The status carries three values, but only the step (3) is expected at the page; 7 and 9 do
    // not appear.
    QTest::newRow("faceAddStatus: only the step") << Event([](Kandril &k) {
        FaceTrainStatus status;
        status.load(FaceTrainStep(3), 7, 9);
        k.faceAddStatus(status);
    }) << constants::FACE_ADD_STATUS << json(R"({"status": 3})");
    // 7000000001 is beyond the 32-bit range. The expected JSON checks that the value arrives
    // whole, not truncated.
    QTest::newRow("faceGeneral") << Event([](Kandril &k) { k.faceGeneral(7000000001); })
                                 << constants::FACE_RECOGNIZE_GENERAL
                                 << json(R"({"general": 7000000001})");
    QTest::newRow("sipStatus") << Event([](Kandril &k) { k.sipStatus(SipStatus(5), "busy"); })
                               << constants::SIP_SIP_STATUS
                               << json(R"({"status": 5, "info": "busy"})");
    QTest::newRow("sipDtmf") << Event([](Kandril &k) { k.sipDtmf("12#"); })
                             << constants::SIP_DTMF_RESPONSE << json(R"({"value": "12#"})");
    QTest::newRow("greeting: no screen text")
        << Event([](Kandril &k) { k.greeting(greetingReplica()); }) << constants::LOAD_GREETING
        << QJsonObject {{"greeting", kandril::pageforms::greeting(*greetingReplica())}};
    QTest::newRow("extraReplica: with screen text")
        << Event([](Kandril &k) { k.extraReplica(greetingReplica()); })
        << constants::LOAD_EXTRA_REPLICA
        << QJsonObject {{"replica", kandril::pageforms::replica(*greetingReplica())}};
    QTest::newRow("operatorControl")
        << Event([](Kandril &k) { k.operatorControl(true); }) << constants::OPERATOR_CONTROL_STATUS
        << json(R"({"status": true})");
    QTest::newRow("joySpeech") << Event([](Kandril &k) { k.joySpeech(false); })
                               << constants::JOY_SPEECH_STATUS << json(R"({"status": false})");
    // The number reaches the page as its decimal string ("7"), not as a JSON number.
    QTest::newRow("operatorResponse: decimal text")
        << Event([](Kandril &k) { k.operatorResponse(7); }) << constants::OPERATOR_CALL_RESPONSE
        << json(R"({"response": "7"})");
    QTest::newRow("operatorResponse: 255")
        << Event([](Kandril &k) { k.operatorResponse(255); }) << constants::OPERATOR_CALL_RESPONSE
        << json(R"({"response": "255"})");
    QTest::newRow("pageHidden") << Event([](Kandril &k) { k.pageHidden(true); })
                                << constants::SYSTEM_PAGE_HIDDEN << json(R"({"close": true})");

    const AnswerPtr answer = AnswerPtr::create();
    answer->setSource(Answer::Source(1));
    answer->setQuestion(QStringLiteral("привет"));
    answer->setReplica(*greetingReplica());
    QTest::newRow("answerResult") << Event([answer](Kandril &k) { k.answerResult(answer); })
                                  << constants::LOAD_ANSWER
                                  << QJsonObject {{"answer", kandril::pageforms::answer(*answer)}};
    // An answer whose replica is null must take the same page form as a default-constructed
    // Answer.
    const AnswerPtr withoutReplica = AnswerPtr::create();
    withoutReplica->setReplica(ReplicaPtr());
    QTest::newRow("answerResult without a replica")
        << Event([withoutReplica](Kandril &k) { k.answerResult(withoutReplica); })
        << constants::LOAD_ANSWER << QJsonObject {{"answer", kandril::pageforms::answer(Answer())}};
}

// Each event runs twice, so two messages must arrive. Each has the row's topic, a braced uuid id
// and exactly the row's attributes, and the two ids must differ, showing that every publish gets
// an id of its own.
void tst_KandrilEvents::eventReachesThePageInItsForm()
{
    QFETCH(Event, event);
    QFETCH(QString, topic);
    QFETCH(QJsonObject, attributes);

    event(m_page->widget);
    event(m_page->widget);
    const QList<QJsonObject> received = allPageMessages();
    QCOMPARE(received.size(), 2);
    // The loop takes each message by value, so take() removes keys from a copy and the list stays
    // whole for the id comparison below.
    for (QJsonObject message : received) {
        QCOMPARE(message.take("type").toString(), topic);
        const QString id = message.take("id").toString();
        QVERIFY2(isBracedUuid(id), qPrintable(id));
        QCOMPARE(message, attributes);
    }
    QVERIFY(received.at(0).value("id") != received.at(1).value("id"));
    QVERIFY(m_log->warnings().isEmpty());
}

// faceRect publishes one GENERAL_TOUCH. Each faceInfo call publishes GENERAL_TOUCH and then
// FACE_RECOGNIZE_INFO, including the call with an empty list, which gives the five messages
// counted below.
void tst_KandrilEvents::faceDataStaysInProcessBeforeThePageLearnsOfTheFaces()
{
    QList<Message> inProcess;
    const auto record = [&](Message message) { inProcess << message; };
    const ScopedHandler touched(m_page->widget.brocker(), constants::GENERAL_TOUCH, record);
    const ScopedHandler informed(m_page->widget.brocker(), constants::FACE_RECOGNIZE_INFO, record);

    const FaceRectPtr rectangle = FaceRectPtr::create();
    rectangle->setIdTrack(8);
    rectangle->setRect(QRectF(0.1, 0.2, 0.3, 0.4));
    const QVector<FaceRectPtr> rectangles {rectangle, FaceRectPtr()};
    const QVector<FaceInfoPtr> faces {faceOn(8), FaceInfoPtr(), faceOn(9)};
    m_page->widget.faceRect(rectangles);
    m_page->widget.faceInfo(faces);
    m_page->widget.faceInfo({});

    QCOMPARE(inProcess.size(), 5);
    QCOMPARE(inProcess.at(0).type(), constants::GENERAL_TOUCH);
    QCOMPARE(inProcess.at(0).attributes().value("rect").value<QVector<FaceRectPtr>>(), rectangles);
    QCOMPARE(inProcess.at(1).type(), constants::GENERAL_TOUCH);
    // As given, null entry included.
    QCOMPARE(inProcess.at(1).attributes().value("info").value<QVector<FaceInfoPtr>>(), faces);
    QCOMPARE(inProcess.at(2).type(), constants::FACE_RECOGNIZE_INFO);
    QCOMPARE(inProcess.at(3).type(), constants::GENERAL_TOUCH);
    QCOMPARE(inProcess.at(4).type(), constants::FACE_RECOGNIZE_INFO);

    // Only the two FACE_RECOGNIZE_INFO messages reach the page; the touches and the rectangles
    // stay in process.
    const QList<QJsonObject> received = allPageMessages();
    QCOMPARE(received.size(), 2);
    QJsonObject list = received.at(0).value("info").toObject();
    QCOMPARE(received.at(0).value("type").toString(), constants::FACE_RECOGNIZE_INFO);
    // Three faces were given but two are expected: the null entry is dropped from the page form,
    // and each remaining face is keyed by a braced uuid.
    QCOMPARE(list.size(), 2);
    QList<int> tracks;
    for (const QString &key : list.keys()) {
        QVERIFY2(isBracedUuid(key), qPrintable(key));
        const QJsonObject face = list.value(key).toObject();
        tracks << face.value("id_track").toInt();
        const QJsonObject matches = face.value("matches").toObject();
        QCOMPARE(matches.size(), 1);
        QVERIFY(isBracedUuid(matches.keys().first()));
        QCOMPARE(
            matches.begin().value().toObject(), json(R"({"type": 1, "id": 500, "score": 0.25})"));
    }
    // Keys are uuids, so the faces' order in the JSON object is not their given order; sorting the
    // tracks makes the check independent of that order.
    std::sort(tracks.begin(), tracks.end());
    QCOMPARE(tracks, QList<int>({8, 9}));
    QCOMPARE(received.at(1).value("info").toObject(), QJsonObject());
}

void tst_KandrilEvents::replicaFinishClearsTheContextOnceItExists()
{
    // Before any handler set: published to nobody, and no context to clear.
    {
        // A bench whose handler set was never installed: the publish still reaches a handler
        // registered directly, and no replica context exists.
        PageBench bare;
        QList<Message> finished;
        bare.widget.registerEventHandler(
            constants::ROBOT_REPLIC_FINISH, [&](Message message) { finished << message; });
        bare.widget.robotReplicFinish();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!bare.widget.state().context);
    }

    kandril::ReplicContext *context = m_page->widget.state().context.get();
    QVERIFY(context);
    context->putMacrosValue(QStringLiteral("route"), QStringLiteral("B"));
    context->putMacrosValue(QStringLiteral("hall"), QStringLiteral("2"));
    int removalsWhenPublished = -1;
    const ScopedHandler finished(
        m_page->widget.brocker(), constants::ROBOT_REPLIC_FINISH, [&](Message) {
            // Records how many macro removals had already happened when the finish message was
            // delivered.
            removalsWhenPublished = m_robot->macros->calls().count("removeMacrosValue");
        });
    m_robot->macros->calls().clear();
    m_page->widget.robotReplicFinish();
    // Zero removals at publication means the context is cleared only after the finish message has
    // gone out.
    QCOMPARE(removalsWhenPublished, 0);
    // Both macros put in above are removed, hall first, then route.
    QCOMPARE(m_robot->replacerCalls(),
        QStringList({"removeMacrosValue hall", "removeMacrosValue route"}));
    const QList<QJsonObject> received = allPageMessages();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().value("type").toString(), constants::ROBOT_REPLIC_FINISH);
    // Two keys means the finish message carries only id and type.
    QCOMPARE(received.first().size(), 2);
}

void tst_KandrilEvents::nullRecordsAreRefused()
{
    // Each null pointer must be refused: nothing reaches the page, and exactly one warning naming
    // its method is logged per call.
    m_page->widget.greeting(ReplicaPtr());
    m_page->widget.extraReplica(ReplicaPtr());
    m_page->widget.answerResult(AnswerPtr());
    QVERIFY(allPageMessages().isEmpty());
    QCOMPARE(m_log->warnings().size(), 3);
    for (const char *method : {"greeting", "extraReplica", "answerResult"})
        QVERIFY(m_log->warnings().filter(QLatin1String(method)).size() == 1);
}

// The event method of the same name does not hide Qt's event handler.
void tst_KandrilEvents::qtCustomEventsStillArrive()
{
    EventTakingKandril widget;
    QList<Message> published;
    widget.registerEventHandler(
        constants::CUSTOM_EVENT_CORE, [&](Message message) { published << message; });
    // QObject::event routes user-range event types to customEvent(QEvent *), so this send reaches
    // the override.
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&widget, &event);
    // The cast is needed because EventTakingKandril's own customEvent hides every Kandril overload
    // of that name, so the variant-map form can only be called through the base type.
    static_cast<Kandril &>(widget).customEvent(QVariantMap {{"n", 1}});
    // One Qt event counted and one message published: each path reached only its own handler.
    QCOMPARE(widget.qtEvents, 1);
    QCOMPARE(published.size(), 1);
    QCOMPARE(published.first().attributes(), (QVariantMap {{"n", 1}}));
}

VELKARON_WEBENGINE_TEST_MAIN(tst_KandrilEvents, [] {})

#include "tst_kandrilevents.moc"
