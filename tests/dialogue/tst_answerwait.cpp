/*
 * Drives the dialogue module through a DialogueBench to check when answers to heard speech get
 * spoken. It covers whether an answer is spoken at once or after the final-result wait, depending
 * on its source. It also covers how final results merge into queries up to a limit, which
 * conditions keep an utterance from becoming a query, and what happens when the visitor talks
 * after the robot's speech is cut. Each test builds a fresh bench, calls begin(), feeds text
 * through say(), setVariant() and slotASRResult(), and gives answers through setAnswerResult().
 * Results are read back from the host's recorded emissions, the bench's queries and spoken lists,
 * and the module's named timers.
 */
#include "dialoguebench.h"
#include "locations.h"
#include "messagecapture.h"
#include "warningfreetest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

using velkaron::test::DialogueBench;
using velkaron::test::MessageCapture;

namespace {

// The host hands out this text as the Sorry replica in begin(); tests compare spoken output with
// it to see that the sorry was said.
const QString sorryText = QStringLiteral("Извините, я вас перебила?");
// Spoken by speakAndCut() so there is speech to cut; withoutSorryReplicaNothingIsSaid expects it
// to stay the only spoken text.
const QString longTalk = QStringLiteral("Я расскажу вам длинную историю о нашем музее");
// Expected to be spoken when the module is driving and the host supplies no IAMINMOVE app replica.
const QString inMovePhrase = QStringLiteral(
    "I am sorry, i can not answer your question right now. Please let me through.");

// Longer than the shortened interrupt wait and the sorry delay together.
constexpr int afterSorryWindow = 300;

} // namespace

/*
 * Speech intake and the answer wait on the stand-in host: which answers are spoken when,
 * how final results merge into queries, what keeps speech out, a host that answers and
 * speaks from inside the module's own requests, and the visitor talking over the robot with
 * the default Russian word lists.
 */
class tst_AnswerWait : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void init();

    // Each _data function fills the rows that QtTest runs the same-named test with, once per row.
    void choiceBySource_data();
    void choiceBySource();
    void lowPriorityWaitsAThirdOfASecondByDefault();
    void partialResultHoldsTheAnswer();
    void visitorStillTalkingWhenTheWaitRunsOut_data();
    void visitorStillTalkingWhenTheWaitRunsOut();
    void finalResultInTheWaitSpeaksNoStaleAnswer();
    void answersWithoutReplicaAreIgnored();
    void endOfInteractionForgetsUnfinishedSpeech();
    void queriesMergeUpToTheLimit_data();
    void queriesMergeUpToTheLimit();
    void heldAnswerSpokenOverTheLimit();
    void gates_data();
    void gates();
    void hostAnswersAndSpeaksInside();

    void interruptWordDropsTheUtterance_data();
    void interruptWordDropsTheUtterance();
    void otherWordsTurnLowPriorityIntoSorry_data();
    void otherWordsTurnLowPriorityIntoSorry();
    void silenceBringsSorryThenContinueWord();
    void withoutSorryReplicaNothingIsSaid();
    void noInterruptCheck_data();
    void noInterruptCheck();
    void stopSpeakingWhileSilent();
    void wordsAsExpressions();

private:
    void begin(DialogueBench &bench);
    void speakAndCut(DialogueBench &bench);
    bool sorryRequested(const DialogueBench &bench) const;
};

// Runs the base setup first, then deletes the word list that the AllFiltered gate writes, so its
// words are not filtered in the tests that follow.
void tst_AnswerWait::init()
{
    WarningFreeTest::init();
    QFile::remove(Locations::path(Locations::Resources) + QStringLiteral("/mat"));
}

// The host never answers queries by itself here, so each test decides when answers arrive; tests
// that change host settings do so before calling this.
void tst_AnswerWait::begin(DialogueBench &bench)
{
    bench.host.answers().setTiming(StandinAnswerBase::Timing::Never);
    bench.host.answers().setReplica(Replica::Sorry, DialogueBench::replica(sorryText));
    bench.module->start();
    bench.module->setInteraction(true);
}

// The robot speaks with the interrupt check on, then the visitor's voice cuts it.
void tst_AnswerWait::speakAndCut(DialogueBench &bench)
{
    // The interrupt check must be on before speaking starts; noInterruptCheck switches it
    // afterwards to compare.
    bench.module->setInterruptTTSbyASR(true);
    bench.module->speakThis(longTalk);
    // QTRY polls while running the event loop, because speech may not have started when speakThis
    // returns.
    QTRY_VERIFY(bench.module->isSpeaking());
    bench.module->stopSpeaking(QString());
    // Exactly one TTS cancel shows the cut happened, and the running asr_interrupt_timer shows the
    // module is waiting to see whether the visitor goes on talking.
    QCOMPARE(bench.count("signalTTSCancel"), 1);
    QVERIFY(bench.timer("asr_interrupt_timer")->isActive());
}

// Scans every recorded signalGetReplica and reports whether any asked for Sorry in its first
// argument; this sees the request even when the host has no sorry text to speak.
bool tst_AnswerWait::sorryRequested(const DialogueBench &bench) const
{
    for (const QVariantList &arguments :
        bench.host.emissions().every(QStringLiteral("signalGetReplica"))) {
        if (arguments.value(0).toInt() == Replica::Sorry)
            return true;
    }
    return false;
}

// atOnce says whether the answer is spoken inside setAnswerResult or only after wait_final_timer
// runs, and terminate is the expected second argument of the first speech request. The rows show
// values outside 0, 1, 4, 8 and 9, negative and large ones included, taking the waiting path.
void tst_AnswerWait::choiceBySource_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<bool>("terminate");

    QTest::newRow("8: at once") << 8 << true << false;
    QTest::newRow("9: at once") << 9 << true << false;
    QTest::newRow("0: at once, cutting") << 0 << true << true;
    QTest::newRow("1: at once, cutting") << 1 << true << true;
    QTest::newRow("4: at once, cutting") << 4 << true << true;
    QTest::newRow("5: after the wait, cutting") << 5 << false << true;
    QTest::newRow("2: after the wait, cutting") << 2 << false << true;
    QTest::newRow("100: after the wait, cutting") << 100 << false << true;
    QTest::newRow("-1: after the wait, cutting") << -1 << false << true;
}

void tst_AnswerWait::choiceBySource()
{
    QFETCH(int, source);
    QFETCH(bool, atOnce);
    QFETCH(bool, terminate);
    DialogueBench bench;
    begin(bench);
    bench.say(QStringLiteral("где кафе"));
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("где кафе")});

    // The third argument is the question text, matching the query just made.
    bench.module->setAnswerResult(
        DialogueBench::answer(QStringLiteral("Налево"), source, QStringLiteral("где кафе")), true);
    // Checked before the event loop runs, so one spoken entry here means the answer was spoken
    // synchronously inside setAnswerResult.
    QCOMPARE(bench.spoken().size(), atOnce ? 1 : 0);
    QCOMPARE(bench.timer("wait_final_timer")->isActive(), !atOnce);
    // QTRY spins the event loop, which lets wait_final_timer fire for the waiting rows.
    QTRY_COMPARE(bench.spoken(), QStringList {QStringLiteral("Налево")});
    QCOMPARE(bench.speechRequests().first().value(1).toBool(), terminate);

    // The wait is over: the next utterance is a question of its own.
    bench.say(QStringLiteral("спасибо"));
    QCOMPARE(bench.queries().last(), QStringLiteral("спасибо"));
}

void tst_AnswerWait::lowPriorityWaitsAThirdOfASecondByDefault()
{
    DialogueBench bench;
    // With asrTimeoutFinal removed, the interval falls back to 300 ms, and the clock started
    // before the answer shows speech came no sooner.
    bench.host.removeSetting(QStringLiteral("/dialog/asrTimeoutFinal"));
    begin(bench);
    bench.say(QStringLiteral("где кафе"));
    QElapsedTimer clock;
    clock.start();
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево"), 5), true);
    QCOMPARE(bench.timer("wait_final_timer")->interval(), 300);
    QTRY_COMPARE(bench.spoken().size(), 1);
    QVERIFY(clock.elapsed() >= 300);
}

void tst_AnswerWait::partialResultHoldsTheAnswer()
{
    DialogueBench bench;
    begin(bench);
    bench.say(QStringLiteral("где кафе"));
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево"), 5), true);
    const QUuid more = QUuid::createUuid();
    // A partial result for a new utterance arrives after the answer. The wait timer is then not
    // running, and nothing is spoken even after afterSorryWindow, so the answer is held for the
    // visitor's words.
    bench.module->setVariant(more, QStringLiteral("и туалет"), false, 0);
    QVERIFY(!bench.timer("wait_final_timer")->isActive());
    QTest::qWait(afterSorryWindow);
    QVERIFY(bench.spoken().isEmpty());

    // The final result for that id merges with the previous query into "где кафе и туалет". The
    // source-1 answer to it is spoken at once, and the held one is never spoken.
    bench.module->slotASRResult(more, QStringLiteral("и туалет"));
    QCOMPARE(bench.queries().last(), QStringLiteral("где кафе и туалет"));
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево и прямо"), 1), true);
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Налево и прямо")});
}

void tst_AnswerWait::visitorStillTalkingWhenTheWaitRunsOut_data()
{
    QTest::addColumn<bool>("wordsFirst");
    QTest::newRow("words already coming when the answer arrives") << true;
    QTest::newRow("words after the held answer, then another answer") << false;
}

// The wait for more words runs out while a partial result has no final one yet: the held
// answer is not spoken over the visitor, and the whole utterance is asked about.
void tst_AnswerWait::visitorStillTalkingWhenTheWaitRunsOut()
{
    QFETCH(bool, wordsFirst);
    DialogueBench bench;
    begin(bench);
    bench.say(QStringLiteral("где кафе"));
    const QUuid more = QUuid::createUuid();
    const AnswerPtr held = DialogueBench::answer(QStringLiteral("Налево"), 5);
    // A partial after the answer stops the wait, as partialResultHoldsTheAnswer shows, so the
    // second row delivers the held answer again to start it; in both orders the timer must then be
    // running.
    if (wordsFirst) {
        bench.module->setVariant(more, QStringLiteral("и туалет"), false, 0);
        bench.module->setAnswerResult(held, true);
    } else {
        bench.module->setAnswerResult(held, true);
        bench.module->setVariant(more, QStringLiteral("и туалет"), false, 0);
        bench.module->setAnswerResult(held, true);
    }
    QTimer *wait = bench.timer("wait_final_timer");
    QVERIFY(wait->isActive());
    // Waiting on the timeout lets the full interval pass. Even then nothing is spoken, because the
    // partial still has no final result.
    QSignalSpy ranOut(wait, &QTimer::timeout);
    QVERIFY(ranOut.wait());
    QVERIFY(bench.spoken().isEmpty());

    bench.module->slotASRResult(more, QStringLiteral("и туалет"));
    QCOMPARE(bench.queries().last(), QStringLiteral("где кафе и туалет"));
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево и прямо"), 1), true);
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Налево и прямо")});
}

// A tapped answer comes as a final result without a partial one before it.
void tst_AnswerWait::finalResultInTheWaitSpeaksNoStaleAnswer()
{
    DialogueBench bench;
    begin(bench);
    bench.say(QStringLiteral("где кафе"));
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево"), 5), true);
    // A final result with a fresh id and no partial before it still merges into the held query,
    // and the answer to the older query is dropped.
    bench.module->slotASRResult(QUuid::createUuid(), QStringLiteral("нет"));
    QCOMPARE(bench.queries().last(), QStringLiteral("где кафе нет"));
    QTest::qWait(afterSorryWindow);
    QVERIFY(bench.spoken().isEmpty());
}

void tst_AnswerWait::answersWithoutReplicaAreIgnored()
{
    DialogueBench bench;
    begin(bench);
    bench.say(QStringLiteral("где кафе"));
    // Cleared so the check below sees only what the two answers cause.
    bench.host.emissions().clear();
    const AnswerPtr empty = DialogueBench::answer(QString(), 1);
    // One answer has its replica removed and the other is a null pointer; neither may leave any
    // emission.
    empty->setReplica(ReplicaPtr());
    bench.module->setAnswerResult(empty, true);
    bench.module->setAnswerResult(AnswerPtr(), true);
    // Not even a step of the wait, which would read its settings.
    QVERIFY(bench.host.emissions().all().isEmpty());
}

// Words heard without their final result must not hold a later answer (from the page, say)
// for speech that never comes.
void tst_AnswerWait::endOfInteractionForgetsUnfinishedSpeech()
{
    DialogueBench bench;
    begin(bench);
    // This partial never gets a final. Leaving and re-entering the interaction must drop it, or
    // the answer below would be held and never spoken.
    bench.module->setVariant(QUuid::createUuid(), QStringLiteral("э-э"), false, 0);
    bench.module->setInteraction(false);
    bench.module->setInteraction(true);
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Чем помочь?"), 5), true);
    QTRY_COMPARE(bench.spoken(), QStringList {QStringLiteral("Чем помочь?")});
}

// The limit is the setting value, or the bench's own when invalid. With limit 2, finals a, b, c, d
// give a, then "a b"; c goes over the limit and makes no query; d starts afresh. Limit 1 drops b,
// limit 3 drops d, and limit 0 makes no queries. Runs of spaces collapse, so "  a  b " and " c"
// give "a b" and "a b c".
void tst_AnswerWait::queriesMergeUpToTheLimit_data()
{
    QTest::addColumn<QVariant>("limit");
    QTest::addColumn<QStringList>("finals");
    QTest::addColumn<QStringList>("queries");

    QTest::newRow("default 2") << QVariant() << QStringList {"a", "b", "c", "d"}
                               << QStringList {"a", "a b", "d"};
    QTest::newRow("0: never a query") << QVariant(0) << QStringList {"a", "b"} << QStringList();
    QTest::newRow("1") << QVariant(1) << QStringList {"a", "b", "c"} << QStringList {"a", "c"};
    QTest::newRow("3 from the host") << QVariant(3) << QStringList {"a", "b", "c", "d", "e"}
                                     << QStringList {"a", "a b", "a b c", "e"};
    QTest::newRow("blanks collapse")
        << QVariant() << QStringList {"  a  b ", " c"} << QStringList {"a b", "a b c"};
}

void tst_AnswerWait::queriesMergeUpToTheLimit()
{
    QFETCH(QVariant, limit);
    QFETCH(QStringList, finals);
    QFETCH(QStringList, queries);
    DialogueBench bench;
    // An invalid QVariant leaves the setting as the bench has it.
    if (limit.isValid())
        bench.host.setSetting(QStringLiteral("/dialog/asrMaxFinalCount"), limit);
    begin(bench);
    for (const QString &text : finals)
        bench.say(text);
    QCOMPARE(bench.queries(), queries);
    QVERIFY(bench.spoken().isEmpty());

    // Each query carries the main person's face.
    for (const QVariantList &arguments :
        bench.host.emissions().every(QStringLiteral("signalAnswersQuery")))
        QCOMPARE(
            arguments.value(0).value<Question>().info().id(), bench.module->userInfo().info().id());
}

void tst_AnswerWait::heldAnswerSpokenOverTheLimit()
{
    DialogueBench bench;
    begin(bench);
    bench.say(QStringLiteral("a"));
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("held"), 5), true);
    // b merges into "a b". c is the third final, over the default limit of 2, so it makes no query
    // and the held answer is spoken instead, with a false second request argument.
    bench.say(QStringLiteral("b"));
    bench.say(QStringLiteral("c"));
    QCOMPARE(bench.queries(), (QStringList {"a", "a b"}));
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("held")});
    QCOMPARE(bench.speechRequests().first().value(1).toBool(), false);
    // After the held answer is spoken the count restarts, so d is a query of its own.
    bench.say(QStringLiteral("d"));
    QCOMPARE(bench.queries().last(), QStringLiteral("d"));
}

// Each value picks one branch in gates(), and the rows in gates_data give the queries and speech
// expected after it.
enum Gate {
    NotInInteraction,
    ScriptWithAudio,
    RepeatedId,
    NullIdTwice,
    AllFiltered,
    InMove,
    InMoveNoReplica
};

// Only the two driving rows expect speech. A repeated id makes no second query, while two null ids
// are not taken as a repeat and merge into "раз два".
void tst_AnswerWait::gates_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<QStringList>("queries");
    QTest::addColumn<QStringList>("spoken");

    QTest::newRow("not in an interaction")
        << int(NotInInteraction) << QStringList() << QStringList();
    QTest::newRow("script with audio") << int(ScriptWithAudio) << QStringList() << QStringList();
    QTest::newRow("repeated id") << int(RepeatedId) << QStringList {"привет"} << QStringList();
    QTest::newRow("null id is no repeat")
        << int(NullIdTwice) << QStringList {"раз", "раз два"} << QStringList();
    QTest::newRow("every word filtered") << int(AllFiltered) << QStringList() << QStringList();
    QTest::newRow("driving on: the host's phrase")
        << int(InMove) << QStringList() << QStringList {"Я еду, пропустите"};
    QTest::newRow("driving on: the fixed phrase")
        << int(InMoveNoReplica) << QStringList() << QStringList {inMovePhrase};
}

void tst_AnswerWait::gates()
{
    QFETCH(int, gate);
    QFETCH(QStringList, queries);
    QFETCH(QStringList, spoken);
    DialogueBench bench;
    begin(bench);
    // The module's private state, written directly to force the conditions in the cases below.
    VelkaronDialogModulePrivate &d = bench.state();
    // The anchor the host's IAMINMOVE replica carries, compared again after the utterance.
    const ID pointAnchor(5, QUuid::createUuid());
    const QUuid utterance = QUuid::createUuid();
    switch (Gate(gate)) {
    // Outside an interaction the only emission is an LED signal whose blue component equals the
    // idle LED's.
    case NotInInteraction:
        bench.module->setInteraction(false);
        bench.host.emissions().clear();
        bench.say(QStringLiteral("привет"));
        QCOMPARE(bench.host.emissions().operations(), QStringList {QStringLiteral("signalLed")});
        QCOMPARE(bench.host.emissions().last(QStringLiteral("signalLed")).value(0).value<Led>().b(),
            d.led_idle.b());
        break;
    case ScriptWithAudio:
        // With script_with_audio set, the utterance produces no emission at all.
        d.script_with_audio = true;
        bench.host.emissions().clear();
        bench.say(QStringLiteral("привет"));
        QVERIFY(bench.host.emissions().all().isEmpty());
        break;
    case RepeatedId:
        bench.module->slotASRResult(utterance, QStringLiteral("привет"));
        bench.module->slotASRResult(utterance, QStringLiteral("привет"));
        break;
    case NullIdTwice:
        bench.module->slotASRResult(QUuid(), QStringLiteral("раз"));
        bench.module->slotASRResult(QUuid(), QStringLiteral("два"));
        break;
    case AllFiltered: {
        // Two lines are written, one with tildes around a fragment. Both words of the utterance
        // are filtered by them, so no query is made.
        QFile list(Locations::path(Locations::Resources) + QStringLiteral("/mat"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("~при~\nробот\n");
        list.close();
        bench.say(QStringLiteral("привет робот"));
        break;
    }
    case InMove:
    case InMoveNoReplica: {
        // Navigating in AUTO mode toward a target point, the module asks the host for the
        // IAMINMOVE app replica instead of querying. With no such replica it speaks inMovePhrase.
        d.navigating = true;
        d.target_point = 3;
        d.drive_mode = DriveMode::AUTO;
        if (gate == InMove) {
            const ReplicaPtr replica = DialogueBench::replica(QStringLiteral("Я еду, пропустите"));
            replica->setAnchor(pointAnchor);
            bench.host.answers().setAppReplica(QStringLiteral("IAMINMOVE"), replica);
        }
        bench.say(QStringLiteral("привет"));
        const QVariantList asked
            = bench.host.emissions().last(QStringLiteral("signalGetAppReplica"));
        QCOMPARE(asked.value(0).toString(), QStringLiteral("IAMINMOVE"));
        // The request carries a null ID and two false flags. The host's recorded anchor is the
        // replica's only when one was supplied, else a null uuid.
        QVERIFY(asked.value(1).value<ID>().isNull());
        QCOMPARE(asked.mid(2, 2), (QVariantList {false, false}));
        QCOMPARE(
            bench.host.answers().anchor().uuid(), gate == InMove ? pointAnchor.uuid() : QUuid());
        break;
    }
    }
    QCOMPARE(bench.queries(), queries);
    QCOMPARE(bench.spoken(), spoken);
}

void tst_AnswerWait::hostAnswersAndSpeaksInside()
{
    DialogueBench bench;
    begin(bench);
    // The host answers and starts speech from inside the module's own requests, so the module is
    // re-entered before those calls return.
    bench.host.answers().setTiming(StandinAnswerBase::Timing::Inside);
    bench.host.speech().setStartInside(true);
    bench.host.answers().addRule(
        QStringLiteral("привет"), QStringLiteral("Здравствуйте"), Answer::Source(1));
    bench.host.answers().addRule(
        QStringLiteral("дела"), QStringLiteral("Хорошо"), Answer::Source(5));

    bench.say(QStringLiteral("привет"));
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Здравствуйте")});
    QVERIFY(bench.module->isSpeaking());
    // Operations from the query onward are kept and filtered to the query and TTS start, showing
    // speech began only after the query was sent.
    QStringList order = bench.host.emissions().operations();
    order = order.mid(order.indexOf(QStringLiteral("signalAnswersQuery")));
    QCOMPARE(order.filter(QRegularExpression(QStringLiteral("^signal(AnswersQuery|TTSStart)$"))),
        (QStringList {"signalAnswersQuery", "signalTTSStart"}));

    // The second answer has source 5, so it is spoken only after the wait, which QTRY lets run.
    bench.say(QStringLiteral("как дела"));
    QCOMPARE(bench.queries(), (QStringList {"привет", "как дела"}));
    QTRY_COMPARE(bench.spoken(), (QStringList {"Здравствуйте", "Хорошо"}));
    // Ending the host's speech must clear isSpeaking.
    bench.host.speech().finishSpeech();
    QVERIFY(!bench.module->isSpeaking());
}

// Upper case, a word in the middle of the utterance, and an English word all match the default
// interrupt list.
void tst_AnswerWait::interruptWordDropsTheUtterance_data()
{
    QTest::addColumn<QString>("words");
    QTest::newRow("capitals, Cyrillic") << QStringLiteral("СТОП пожалуйста");
    QTest::newRow("in the middle") << QStringLiteral("ну хватит уже");
    QTest::newRow("English") << QStringLiteral("Stop it");
}

void tst_AnswerWait::interruptWordDropsTheUtterance()
{
    QFETCH(QString, words);
    DialogueBench bench;
    begin(bench);
    speakAndCut(bench);
    bench.say(words);
    // After the cut an interrupt word makes no query, and even after afterSorryWindow no sorry is
    // requested.
    QVERIFY(bench.queries().isEmpty());
    QTest::qWait(afterSorryWindow);
    QVERIFY(!sorryRequested(bench));

    // Not in interrupt mode: a low-priority answer is spoken as usual.
    bench.say(QStringLiteral("где кафе"));
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево"), 5), true);
    QTRY_COMPARE(bench.spoken().last(), QStringLiteral("Налево"));
}

// "стопка" begins like an interrupt word yet must not match, so matching is not by prefix.
void tst_AnswerWait::otherWordsTurnLowPriorityIntoSorry_data()
{
    QTest::addColumn<QString>("words");
    QTest::newRow("begins like an interrupt word") << QStringLiteral("стопка книг");
    QTest::newRow("a question") << QStringLiteral("где кафе");
}

void tst_AnswerWait::otherWordsTurnLowPriorityIntoSorry()
{
    QFETCH(QString, words);
    DialogueBench bench;
    begin(bench);
    speakAndCut(bench);
    bench.say(words);
    QCOMPARE(bench.queries(), QStringList {words});
    // Source 5 would normally be spoken after the wait. Here the sorry replica is spoken in its
    // place, and the answer never is.
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево"), 5), true);
    QTRY_COMPARE(bench.spoken().last(), sorryText);
    QTest::qWait(afterSorryWindow);
    QVERIFY(!bench.spoken().contains(QStringLiteral("Налево")));
}

void tst_AnswerWait::silenceBringsSorryThenContinueWord()
{
    DialogueBench bench;
    begin(bench);
    speakAndCut(bench);
    // With no words after the cut, the sorry replica is still spoken, and QTRY gives the timers
    // room to run.
    QTRY_COMPARE(bench.spoken().last(), sorryText);
    const QVariantList sorry = bench.speechRequests().last();
    QCOMPARE(sorry.value(1).toBool(), true);
    // Not saved: the speech a continue word resumes stays the one that was cut.
    QCOMPARE(sorry.value(5).toBool(), true);
    // Sorry is fetched with a null ID and the flags true, false.
    const QVariantList asked = bench.host.emissions().last(QStringLiteral("signalGetReplica"));
    QCOMPARE(asked.value(0).toInt(), int(Replica::Sorry));
    QVERIFY(asked.value(1).value<ID>().isNull());
    QCOMPARE(asked.mid(2, 2), (QVariantList {true, false}));

    // The continue word resumes the cut speech with one TTS continue signal and one
    // continue_speech call on the host, and makes no query.
    bench.say(QStringLiteral("ну продолжай"));
    QCOMPARE(bench.count("signalTTSContinue"), 1);
    QCOMPARE(bench.host.speech().calls().count(QStringLiteral("continue_speech")), 1);
    QVERIFY(bench.queries().isEmpty());
}

void tst_AnswerWait::withoutSorryReplicaNothingIsSaid()
{
    DialogueBench bench;
    begin(bench);
    // With a null Sorry replica the request is still made after the cut, but nothing new is
    // spoken.
    bench.host.answers().setReplica(Replica::Sorry, ReplicaPtr());
    speakAndCut(bench);
    QTRY_VERIFY(sorryRequested(bench));
    QCOMPARE(bench.spoken(), QStringList {longTalk});
    // The continue word still resumes.
    bench.say(QStringLiteral("продолжай"));
    QCOMPARE(bench.count("signalTTSContinue"), 1);
}

// Two ways the check is skipped after a cut: switching it off, or leaving it on while the window's
// QuestionHandler shows a question.
void tst_AnswerWait::noInterruptCheck_data()
{
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<bool>("questionOnScreen");
    QTest::newRow("switched off") << false << false;
    QTest::newRow("question on screen") << true << true;
}

void tst_AnswerWait::noInterruptCheck()
{
    QFETCH(bool, switchedOn);
    QFETCH(bool, questionOnScreen);
    QWidget window;
    // The bench gets a window so that a QuestionHandler can be found among its children.
    DialogueBench bench(&window);
    begin(bench);
    speakAndCut(bench);
    bench.module->setInterruptTTSbyASR(switchedOn);
    if (questionOnScreen)
        window.findChild<QuestionHandler *>()->setQuestion(QStringLiteral("Продолжим?"), {}, false);
    // "стоп" would otherwise be dropped as an interrupt word; here it becomes an ordinary query.
    bench.say(QStringLiteral("стоп"));
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("стоп")});
}

void tst_AnswerWait::stopSpeakingWhileSilent()
{
    DialogueBench bench;
    begin(bench);
    bench.module->setInterruptTTSbyASR(true);
    bench.host.emissions().clear();
    // Stopping while nothing is spoken must emit nothing and leave the interrupt timer stopped.
    bench.module->stopSpeaking(QString());
    QVERIFY(bench.host.emissions().all().isEmpty());
    QVERIFY(!bench.timer("asr_interrupt_timer")->isActive());
}

// Entries are expressions as written; a blank one would match every text, an invalid one
// nothing.
void tst_AnswerWait::wordsAsExpressions()
{
    const QString key = QStringLiteral("/dialog/interruptWords");
    DialogueBench bench;
    // Four entries: a null string, a blank one, an unbalanced parenthesis and a pattern with a
    // word-character class.
    bench.host.setSetting(key,
        QStringList {
            QString(), QStringLiteral("  "), QStringLiteral("("), QStringLiteral("пауз\\w*")});
    // Created after the setting, so it captures warnings from both start() calls, the one in
    // begin() and the one after it.
    MessageCapture messages;
    begin(bench);
    bench.module->start();
    int warnings = 0;
    // Only warnings naming the setting key are counted, and the test expects two of them.
    for (const auto &message : messages.messages())
        warnings += message.type == QtWarningMsg && message.text.contains(key);
    QCOMPARE(warnings, 2);

    speakAndCut(bench);
    // "паузу" matches the pattern entry, so the utterance is dropped as an interrupt word.
    bench.say(QStringLiteral("сделай паузу"));
    QVERIFY(bench.queries().isEmpty());
    // Speech is started and cut again to re-enter interrupt mode. The next utterance becomes a
    // query, so neither the blank entries nor the literal parenthesis matched it.
    bench.module->speakThis(longTalk);
    QTRY_VERIFY(bench.module->isSpeaking());
    bench.module->stopSpeaking(QString());
    bench.say(QStringLiteral("где кафе ("));
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("где кафе (")});
}

// QTEST_MAIN supplies main(), which runs init() before every private test slot.
QTEST_MAIN(tst_AnswerWait)

#include "tst_answerwait.moc"
