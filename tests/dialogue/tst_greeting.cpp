/*
 * Tests Greeting against a clock the test owns, checking which greeting replica is asked for, how
 * the macro text is filled, and when the greeting is given. ClockedGreeting builds its private
 * part with a lambda that reads a QDateTime through a pointer, so a test moves time by assigning
 * to that QDateTime before each involveUser. GreetingBench wires needReplica to a
 * StandinAnswerBase, which records every call, and records each doGreeting text and terminate
 * flag. Each test then drives involveUser, greetingNow, pause/resume, clear and the queue and
 * readiness switches, and compares the recorded asks and texts.
 */
#include "greeting.h"
#include "greeting_p.h"
#include "standinanswerbase.h"
#include "warningfreetest.h"

#include <QSignalSpy>
#include <QtTest>

#include <utility>

namespace {

constexpr qint64 faceId = 7;
// Every greeting replica of the bench holds this text, so a given text shows the count and both
// time macros as they were filled.
const QString macros = QStringLiteral("{count}|{last_time}|{all_time}");
// A fixed UTC instant keeps the expected durations independent of the real clock and the time
// zone.
const QDateTime start(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// One meeting: `at` seconds after the start, with the last visit and the acquaintance that
// many seconds before it in the person's record (negative: not a valid date).
struct Visit
{
    int at;
    int lastVisitAgo;
    int acquaintedAgo;
};

// A greeting whose "now" is the test's clock.
class ClockedGreeting : public Greeting
{
public:
    // The lambda captures the pointer, not the time, so each call reads the clock's current value;
    // the pointed-to QDateTime must outlive the greeting.
    explicit ClockedGreeting(const QDateTime *clock)
        : Greeting(*new GreetingPrivate([clock] { return *clock; }), nullptr)
    { }
};

// Dates are set relative to the given `now`, not the greeting's clock; callers pass the bench's
// clock so both agree. For example, lastVisitAgo 600 at the start puts the last visit at 11:50
// UTC. A negative value leaves the date unset, and 0 means exactly `now`.
UserData person(qint64 id, FaceInfo::Type kind, const QDateTime &now = start, int lastVisitAgo = -1,
    int acquaintedAgo = -1)
{
    FaceInfo face;
    face.setId(id);
    face.setType(kind);
    UserData result;
    result.setInfo(face);
    if (lastVisitAgo >= 0)
        result.setLastVisit(now.addSecs(-lastVisitAgo));
    if (acquaintedAgo >= 0)
        result.setAcquaintanceDate(now.addSecs(-acquaintedAgo));
    return result;
}

ReplicaPtr replica(const QString &text, unsigned anchor = 0)
{
    auto result = ReplicaPtr::create();
    result->setText(text);
    // Anchor 0 with a null QUuid is the plain case: anchorBeforeTheGreeting shows it asks for no
    // anchor.
    result->setAnchor(ID(anchor, QUuid()));
    return result;
}

// The greeting with the answer base's replicas of the three greeting kinds, each holding the
// macros, and the replicas it gives recorded.
class GreetingBench
{
public:
    GreetingBench()
        : greeting(&now)
    {
        // All three kinds share one text, so tests tell the kinds apart through askedKinds, not
        // through the text given.
        for (Replica::Type kind :
            {Replica::GreetingKnown, Replica::GreetingOther, Replica::GreetingAfterAcquaintance})
            answers.setReplica(kind, replica(macros));
        QObject::connect(&greeting, &Greeting::needReplica, &answers, &StandinAnswerBase::replica);
        QObject::connect(
            &greeting, &Greeting::doGreeting, [this](const ReplicaPtr &given, bool terminate) {
                given_texts << given->text();
                terminates << terminate;
            });
    }

    // Every greeting names the face it is for, in place of the answer base's.
    void answerByFace()
    {
        // Dropping every needReplica receiver takes the answer base out, so answers.calls()
        // records nothing after this.
        QObject::disconnect(&greeting, &Greeting::needReplica, nullptr, nullptr);
        QObject::connect(&greeting, &Greeting::needReplica,
            [](Replica::Type, QVariant, bool, bool, const FaceInfo &face) {
                return replica(QStringLiteral("face %1").arg(face.id()));
            });
    }

    QList<int> askedKinds() const
    {
        QList<int> kinds;
        // Argument 0 of each recorded "replica" call is the kind as an int, kept in the order
        // asked.
        for (const QVariantList &arguments : answers.calls().every(QStringLiteral("replica")))
            kinds << arguments.value(0).toInt();
        return kinds;
    }

    // Must stay declared before `greeting`: members are built in declaration order and the
    // greeting holds this clock's address.
    QDateTime now = start;
    StandinAnswerBase answers;
    ClockedGreeting greeting;
    QStringList given_texts;
    QList<bool> terminates;
};

} // namespace

// Lets QList<Visit> serve as a test data column.
Q_DECLARE_METATYPE(Visit)

/*
 * Greeting on a clock of the test's own: which replica is asked for whom and when, the time
 * and count macros, and how the greetings wait and are given.
 */
class tst_Greeting : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void meetings_data();
    void meetings();
    void askedWithTheDefaultCategoryAndThePersonsFace();

    void queueGivesTheLowestFaceFirst();
    void withoutTheQueueOnlyTheNewestWaits();
    void pauseHoldsTheGreeting();
    void givenAtOnceWhenReadinessIsNotChecked();
    void anchorBeforeTheGreeting_data();
    void anchorBeforeTheGreeting();
    void clearKeepsTheMeetings();
    void noReplicaStillCountsTheMeeting();
    void hostsReplicaIsNeverChanged();
    void greetingStoredByAReceiverWaits_data();
    void greetingStoredByAReceiverWaits();
};

void tst_Greeting::meetings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<Visit>>("visits");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("greeting");

    const int known = FaceInfo::GeneralBase;
    const int temporary = FaceInfo::TemporaryBase;
    // -1 in the "asked" column means no replica was asked; meetings turns it into an empty list.
    const int none = -1;
    constexpr int minute = 60;
    constexpr int day = 24 * 60 * minute;
    // 200 minutes is shown in whole hours: 200 / 60 gives "3 часов".
    QTest::newRow("last visit 200 minutes ago")
        << known << QList<Visit> {{0, 200 * minute, -1}} << int(Replica::GreetingKnown)
        << "1|3 часов|3 часов";
    // An acquaintance 10 seconds old with no last visit picks GreetingAfterAcquaintance; an
    // hour-old one in the next row no longer does.
    QTest::newRow("just acquainted, no last visit")
        << known << QList<Visit> {{0, -1, 10}} << int(Replica::GreetingAfterAcquaintance)
        << "1|1 минут|1 минут";
    QTest::newRow("acquainted an hour ago, no last visit")
        << known << QList<Visit> {{0, -1, 60 * minute}} << int(Replica::GreetingKnown)
        << "1|1 часов|1 часов";
    QTest::newRow("no valid dates: not a recent acquaintance")
        << known << QList<Visit> {{0, -1, -1}} << int(Replica::GreetingKnown)
        << "1|1 минут|1 минут";
    // The expected texts count one minute more than the recorded gap: 59 minutes ago reads "60
    // минут", and 60 minutes ago already reads "1 часов".
    QTest::newRow("60 minutes") << known << QList<Visit> {{0, 59 * minute, -1}}
                                << int(Replica::GreetingKnown) << "1|60 минут|60 минут";
    QTest::newRow("61 minutes") << known << QList<Visit> {{0, 60 * minute, -1}}
                                << int(Replica::GreetingKnown) << "1|1 часов|1 часов";
    QTest::newRow("again 2 minutes later, within the window")
        << known << QList<Visit> {{0, 200 * minute, -1}, {2 * minute, 2 * minute, -1}} << none
        << "";
    // The second meeting counts 2; its last time is 10 + 1 = 11 minutes, while the third field
    // keeps the first meeting's "3 часов".
    QTest::newRow("again 10 minutes later")
        << known << QList<Visit> {{0, 200 * minute, -1}, {10 * minute, 10 * minute, -1}}
        << int(Replica::GreetingKnown) << "2|11 минут|3 часов";
    QTest::newRow("again after the acquaintance: no longer new")
        << known << QList<Visit> {{0, -1, 10}, {10 * minute, 10 * minute, 10 * minute + 10}}
        << int(Replica::GreetingKnown) << "2|11 минут|11 минут";
    // A temporary person gets GreetingOther; a day-old last visit still reads "пару минут" on the
    // first meeting.
    QTest::newRow("a temporary person, first meeting")
        << temporary << QList<Visit> {{0, day, 30}} << int(Replica::GreetingOther)
        << "1|пару минут|пару минут";
    // Unlike a known person, a temporary one is greeted again after 2 minutes, though not after 30
    // seconds in the next row.
    QTest::newRow("a temporary person again 2 minutes later")
        << temporary << QList<Visit> {{0, day, -1}, {2 * minute, 2 * minute, -1}}
        << int(Replica::GreetingOther) << "2|3 минут|24 часов";
    QTest::newRow("a temporary person again within a minute")
        << temporary << QList<Visit> {{0, day, -1}, {30, 30, -1}} << none << "";
    // Unrecognised faces and no face are never asked about, whatever their dates.
    QTest::newRow("not recognised")
        << int(FaceInfo::UnknownFace) << QList<Visit> {{0, 200 * minute, -1}} << none << "";
    QTest::newRow("no face") << int(FaceInfo::NoFace) << QList<Visit> {{0, 200 * minute, -1}}
                             << none << "";
}

// The last visit of the list: the replica kind asked for (-1: none) and the greeting made.
void tst_Greeting::meetings()
{
    QFETCH(int, kind);
    QFETCH(QList<Visit>, visits);
    QFETCH(int, asked);
    QFETCH(QString, greeting);

    GreetingBench bench;
    // Without the readiness check the greeting is given inside involveUser, so no greetingNow is
    // needed.
    bench.greeting.setCheckIsReady(false);
    for (const Visit &visit : visits) {
        // Only the last visit's asks and texts are compared; earlier visits only leave their
        // meeting in the greeting's record.
        bench.answers.calls().clear();
        bench.given_texts.clear();
        // The clock moves before the person is built, so the record's dates and the greeting's
        // "now" share one instant.
        bench.now = start.addSecs(visit.at);
        bench.greeting.involveUser(person(
            faceId, FaceInfo::Type(kind), bench.now, visit.lastVisitAgo, visit.acquaintedAgo));
    }
    QCOMPARE(bench.askedKinds(), asked < 0 ? QList<int>() : QList<int> {asked});
    QCOMPARE(bench.given_texts, greeting.isEmpty() ? QStringList() : QStringList {greeting});
}

void tst_Greeting::askedWithTheDefaultCategoryAndThePersonsFace()
{
    GreetingBench bench;
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase, start, 600));
    const QVariantList arguments = bench.answers.calls().last(QStringLiteral("replica"));
    // Past the kind come a default ID of 0, two flags both true, and the person's own face.
    QCOMPARE(arguments.value(1).value<ID>().id(), 0u);
    QCOMPARE(arguments.value(2).toBool(), true);
    QCOMPARE(arguments.value(3).toBool(), true);
    QCOMPARE(arguments.value(4).value<FaceInfo>().id(), faceId);
}

void tst_Greeting::queueGivesTheLowestFaceFirst()
{
    GreetingBench bench;
    bench.answerByFace();
    QSignalSpy announced(&bench.greeting, &Greeting::newGreeting);
    bench.greeting.setUseQueue(true);
    // Queued greetings are announced through newGreeting but given only by greetingNow.
    bench.greeting.involveUser(person(7, FaceInfo::GeneralBase));
    bench.greeting.involveUser(person(3, FaceInfo::TemporaryBase));
    QCOMPARE(announced.count(), 2);
    QVERIFY(bench.given_texts.isEmpty());
    // Three calls for two queued greetings: the third finds nothing, and face 3 goes first
    // although it arrived second.
    for (int turn = 0; turn < 3; ++turn)
        bench.greeting.greetingNow();
    QCOMPARE(bench.given_texts, (QStringList {"face 3", "face 7"}));
    QCOMPARE(bench.terminates, (QList<bool> {false, false}));
}

void tst_Greeting::withoutTheQueueOnlyTheNewestWaits()
{
    GreetingBench bench;
    bench.answerByFace();
    bench.greeting.involveUser(person(3, FaceInfo::GeneralBase));
    // Without the queue the second person replaces the first waiting greeting, and the second
    // greetingNow finds nothing.
    bench.greeting.involveUser(person(7, FaceInfo::GeneralBase));
    bench.greeting.greetingNow();
    bench.greeting.greetingNow();
    QCOMPARE(bench.given_texts, QStringList {"face 7"});
}

void tst_Greeting::pauseHoldsTheGreeting()
{
    GreetingBench bench;
    bench.greeting.pause();
    QVERIFY(bench.greeting.inPause());
    // Made and recorded while paused, not given.
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase));
    bench.greeting.greetingNow();
    QVERIFY(bench.given_texts.isEmpty());
    // Resuming alone gives nothing; the held greeting waits for the next greetingNow.
    bench.greeting.resume();
    QVERIFY(bench.given_texts.isEmpty());
    bench.greeting.greetingNow();
    // A person with no dates still fills every macro, with count 1 and "1 минут".
    QCOMPARE(bench.given_texts, QStringList {"1|1 минут|1 минут"});
}

void tst_Greeting::givenAtOnceWhenReadinessIsNotChecked()
{
    GreetingBench bench;
    QSignalSpy announced(&bench.greeting, &Greeting::newGreeting);
    bench.greeting.setCheckIsReady(false);
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase));
    QCOMPARE(bench.given_texts.size(), 1);
    // Given at once, the greeting is never announced through newGreeting.
    QCOMPARE(announced.count(), 0);
    // Paused, it waits for greetingNow all the same.
    bench.greeting.pause();
    bench.greeting.involveUser(person(8, FaceInfo::GeneralBase));
    QCOMPARE(bench.given_texts.size(), 1);
    bench.greeting.resume();
    bench.greeting.greetingNow();
    QCOMPARE(bench.given_texts.size(), 2);
}

void tst_Greeting::anchorBeforeTheGreeting_data()
{
    QTest::addColumn<unsigned>("anchor");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("the default anchor") << 0u << QStringList {"greeting"};
    QTest::newRow("an anchor of its own") << 5u << QStringList {"anchor 5", "greeting"};
}

void tst_Greeting::anchorBeforeTheGreeting()
{
    QFETCH(unsigned, anchor);
    QFETCH(QStringList, events);

    GreetingBench bench;
    // A last visit 600 seconds ago picks GreetingKnown, so only that kind carries this anchor.
    bench.answers.setReplica(Replica::GreetingKnown, replica(macros, anchor));
    QStringList happened;
    QObject::connect(&bench.greeting, &Greeting::needSetAnchor,
        [&happened](const ID &id) { happened << QStringLiteral("anchor %1").arg(id.id()); });
    QObject::connect(&bench.greeting, &Greeting::doGreeting,
        [&happened] { happened << QStringLiteral("greeting"); });
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase, start, 600));
    bench.greeting.greetingNow();
    QCOMPARE(happened, events);
}

void tst_Greeting::clearKeepsTheMeetings()
{
    GreetingBench bench;
    QSignalSpy cleared(&bench.greeting, &Greeting::cleared);
    bench.greeting.setUseQueue(true);
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase, start, 600));
    bench.greeting.clear();
    QCOMPARE(cleared.count(), 1);
    // clear drops the waiting greeting, so greetingNow finds nothing to give.
    bench.greeting.greetingNow();
    QVERIFY(bench.given_texts.isEmpty());

    // Met before: within the window nothing is asked.
    bench.now = start.addSecs(60);
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase, bench.now, 60));
    // The single ask is still the first one: the meeting 60 seconds earlier survived clear and
    // keeps this one inside the window.
    QCOMPARE(bench.askedKinds().size(), 1);
}

void tst_Greeting::noReplicaStillCountsTheMeeting()
{
    GreetingBench bench;
    bench.answers.setReplica(Replica::GreetingKnown, ReplicaPtr());
    QSignalSpy announced(&bench.greeting, &Greeting::newGreeting);
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase, start, 200 * 60));
    // With a null replica nothing is announced, yet the next row shows the meeting was counted.
    QCOMPARE(announced.count(), 0);

    bench.answers.setReplica(Replica::GreetingKnown, replica(macros));
    bench.now = start.addSecs(10 * 60);
    bench.greeting.involveUser(person(faceId, FaceInfo::GeneralBase, bench.now, 10 * 60));
    bench.greeting.greetingNow();
    // The count is 2 and the third field keeps the first meeting's "3 часов".
    QCOMPARE(bench.given_texts, QStringList {"2|11 минут|3 часов"});
}

// The host may hand out its own cached replica: the macros go into a copy.
void tst_Greeting::hostsReplicaIsNeverChanged()
{
    QDateTime now = start;
    ClockedGreeting greeting(&now);
    const ReplicaPtr cached = replica(macros, 5);
    QObject::connect(&greeting, &Greeting::needReplica, [&cached] { return cached; });
    QList<ReplicaPtr> given;
    QObject::connect(&greeting, &Greeting::doGreeting,
        [&given](const ReplicaPtr &replica) { given << replica; });
    greeting.setCheckIsReady(false);
    greeting.involveUser(person(faceId, FaceInfo::GeneralBase, now, 600));
    // An hour later is outside the window, so a second greeting is made from the same cached
    // replica.
    now = start.addSecs(3600);
    greeting.involveUser(person(faceId, FaceInfo::GeneralBase, now, 3600));

    QCOMPARE(cached->text(), macros);
    QCOMPARE(given.size(), 2);
    QCOMPARE(given.at(0)->text(), QStringLiteral("1|11 минут|11 минут"));
    QCOMPARE(given.at(1)->text(), QStringLiteral("2|1 часов|1 часов"));
    // The filled text lives in a new object, while the anchor 5 of the cached replica is carried
    // into it.
    QVERIFY(given.at(0) != cached);
    QCOMPARE(given.at(1)->anchor().id(), 5u);
}

void tst_Greeting::greetingStoredByAReceiverWaits_data()
{
    QTest::addColumn<bool>("queue");
    QTest::newRow("without the queue") << false;
    QTest::newRow("with the queue") << true;
}

// The host greets another person from inside doGreeting: that greeting waits for the next
// greetingNow, and the one given is not given twice.
void tst_Greeting::greetingStoredByAReceiverWaits()
{
    QFETCH(bool, queue);

    GreetingBench bench;
    bench.answerByFace();
    bench.greeting.setUseQueue(queue);
    bool once = false;
    QObject::connect(&bench.greeting, &Greeting::doGreeting, [&bench, &once] {
        // std::exchange lets only the first doGreeting greet again, so the re-entry happens once.
        if (!std::exchange(once, true))
            bench.greeting.involveUser(person(2, FaceInfo::GeneralBase));
    });
    bench.greeting.involveUser(person(9, FaceInfo::GeneralBase));
    bench.greeting.greetingNow();
    QCOMPARE(bench.given_texts, QStringList {"face 9"});
    bench.greeting.greetingNow();
    // Two calls: one gives face 2, and the other proves face 9 is not given a second time.
    bench.greeting.greetingNow();
    QCOMPARE(bench.given_texts, (QStringList {"face 9", "face 2"}));
}

QTEST_MAIN(tst_Greeting)
#include "tst_greeting.moc"
