/*
 * Qt Test cases that feed action strings to the dialogue module through a DialogueBench, either
 * inside a replica with processReplica or onto the action queue with processActions. Each case
 * then reads what the module asked of its host: emitted requests through requests and count,
 * spoken texts, and queries. It also reads the module's private state through state() and its
 * named timers through timer(). Each case builds its own bench. Cases about automatic drive call
 * start() and then standAtTheMainPoint before queuing, so that a later interaction update sets the
 * queue aside and its finish brings it back.
 */
#include "dialog.h"
#include "dialoguebench.h"
#include "visiblebutton.h"
#include "warningfreetest.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using velkaron::test::DialogueBench;

namespace {

// Every request an action may make, speech aside.
const QStringList actionRequests {"signalScriptStart", "signalScriptCancel", "signalAnswersCase",
    "signalAnswersCaseType", "signalAnswersCaseReset", "finishInteractions",
    "signalFaceTrackingAuto", "signalGetReplica", "signalAnswersAnchor", "signalUserAction",
    "signalTeleopAction", "signalStartApp", "signalDrivePoint", "signalDrivePause"};

// Marks the queue going on past the action before it.
const QString marker = QStringLiteral("quarnelCase:cancel");

// How the speech service takes a text: it speaks it, gives no id for it, or has spoken it
// by the time its start call returns.
enum class Speech { Speaks, NoId, OverInsideStart };

} // namespace

// Registers Speech with the meta-type system so that textWaits_data can declare it as a column and
// textWaits can read it with QFETCH.
Q_DECLARE_METATYPE(Speech)

/*
 * The actions of replicas and of the action queue on the stand-in host and its script
 * runner: the requests each action makes, what an action waits for and that every wait ends
 * (and none is entered that could not), a refused queued script tried again by a timer,
 * the rules for scripts, the question on the toolkit's real dialog, and stop.
 */
class tst_ActionDispatch : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    // Runs before each case.
    void init();

    void requestsOfActions_data();
    void requestsOfActions();
    void talkingGestures_data();
    void talkingGestures();
    void questionOnTheDialog();

    void textWaits_data();
    void textWaits();
    void sleepTimes_data();
    void sleepTimes();
    void refusedScriptOfAReplicaDoesNotWait();
    void emptyingTheQueueEndsItsWait();
    void setAsideHeadKeepsItsWait_data();
    void setAsideHeadKeepsItsWait();
    void refusedQueuedScriptStartsOnTheThirdTry();
    void refusedQueuedScriptAskedForAgainAfterAnInteraction();

    void scriptWithoutNameCancels();
    void queuedScriptGoesBeforeARunningOne();
    void oneScriptAtATime();
    void scriptEndCompletesADeferredInteractionEnd();
    void stopLeavesNothingGoing();

private:
    // Used where actions must come from the queue rather than from a replica's action string.
    static void processQueue(DialogueBench &bench, const QStringList &actions);
    // In automatic drive, paused at the main point with the actuator down: an interaction
    // sets the queue aside, and its end brings the queue back.
    static void standAtTheMainPoint(DialogueBench &bench);
};

// Closes every top-level widget, so a Dialog left open by an earlier case cannot be the one
// questionOnTheDialog finds.
void tst_ActionDispatch::init()
{
    // The base class's per-case setup runs first.
    WarningFreeTest::init();
    // Dialogs of earlier cases are gone.
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
}

// Appends every action before a single processActions call, so the module sees the whole list at
// once. Ending the list with the marker makes the queue's progress countable: each time the queue
// gets past the action before it, one signalAnswersCaseReset is emitted.
void tst_ActionDispatch::processQueue(DialogueBench &bench, const QStringList &actions)
{
    for (const QString &action : actions)
        bench.state().actions.append(Action(action));
    bench.module->processActions();
}

// Writes the four drive fields straight into the private state instead of going through the
// module's own drive handling.
void tst_ActionDispatch::standAtTheMainPoint(DialogueBench &bench)
{
    VelkaronDialogModulePrivate &d = bench.state();
    d.drive_mode = DriveMode::AUTO;
    d.drive_paused = true;
    d.actuator_down = true;
    d.at_main_point = true;
}

// Each row gives one replica's action string, the requests expected in emission order (filtered to
// actionRequests), and the texts expected to be spoken; most rows speak the replica's own text.
void tst_ActionDispatch::requestsOfActions_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("spoken");
    // The replica's own text, spoken unless an action replaces it.
    const QStringList text {"Текст"};

    QTest::newRow("script") << "script:wave" << QStringList {"signalScriptStart(wave)"} << text;
    QTest::newRow("script without a name")
        << "script" << QStringList {"signalScriptCancel()"} << text;
    QTest::newRow("answers case") << "quarnelCase:museum"
                                  << QStringList {"signalAnswersCase(museum)",
                                         "signalAnswersCaseType(0)"}
                                  << text;
    QTest::newRow("answers case extending")
        << "quarnelCase:museum:extend"
        << QStringList {"signalAnswersCase(museum)", "signalAnswersCaseType(1)"} << text;
    QTest::newRow("answers case, replace before extend")
        << "quarnelCase:museum:extend&replace"
        << QStringList {"signalAnswersCase(museum)", "signalAnswersCaseType(0)"} << text;
    QTest::newRow("answers case reset")
        << "quarnelCase:cancel" << QStringList {"signalAnswersCaseReset()"} << text;
    QTest::newRow("interaction stop")
        << "interaction:stop" << QStringList {"finishInteractions()"} << text;
    QTest::newRow("interaction, other words") << "interaction:go" << QStringList() << text;
    QTest::newRow("lock") << "userLock:lock" << QStringList {"signalFaceTrackingAuto(false)"}
                          << text;
    QTest::newRow("unlock") << "userLock:unlock" << QStringList {"signalFaceTrackingAuto(true)"}
                            << text;
    // Three bracketed actions: both announcements are emitted, yet the expected list has no
    // signalScriptStart(bow), so only the first bracket is carried out.
    QTest::newRow("user and teleop actions announced, the first carried out")
        << "[user:wave][teleop:call][script:bow]"
        << QStringList {"signalUserAction(user:wave)", "signalTeleopAction(teleop:call)"} << text;
    // With the script first, the announcement is still emitted before the script start, so
    // announcements are not made in bracket order.
    QTest::newRow("a script first, then the announcement's turn")
        << "[script:bow][user:wave]"
        << QStringList {"signalUserAction(user:wave)", "signalScriptStart(bow)"} << text;
    // The text after "&" is spoken in place of the replica's own text, with no request.
    QTest::newRow("another replica's text")
        << "replica:text&Другой текст" << QStringList() << QStringList {"Другой текст"};
    // The promo replica prepared in requestsOfActions is fetched and spoken. Anchor 4 comes from
    // its setAnchor, and the closing signalAnswersCaseReset comes from the marker it carries as
    // its own action.
    QTest::newRow("a promo replica in place of the text")
        << "replica:promo"
        << QStringList {"signalGetReplica(3, 0, true, true, FaceInfo)", "signalAnswersAnchor(4)",
               "signalAnswersCaseReset()"}
        << QStringList {"Скидки"};
    // These three rows carry actions that produce no request in the bench's default state; for
    // mute, a time of zero does nothing.
    QTest::newRow("a greeting without a main person")
        << "replica:greeting" << QStringList() << text;
    QTest::newRow("no drive without navigation") << "navigation:3" << QStringList() << text;
    QTest::newRow("a mute of no time") << "mute:0" << QStringList() << text;
}

// The promo replica and the script properties are set before start; only scripts given properties
// are accepted by the host.
void tst_ActionDispatch::requestsOfActions()
{
    QFETCH(QString, actions);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, spoken);
    DialogueBench bench;
    const ReplicaPtr promo = DialogueBench::replica(QStringLiteral("Скидки"), marker);
    promo->setAnchor(ID(4, QUuid()));
    bench.host.answers().setReplica(Replica::Promo, promo);
    bench.host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    bench.host.scripts().setProperties(QStringLiteral("bow"), {QStringLiteral("head")});
    bench.module->start();
    // Clears what start() emitted, so only the replica's own requests are compared.
    bench.host.emissions().clear();

    bench.module->processReplica(DialogueBench::replica(QStringLiteral("Текст"), actions));
    // The order matters: QCOMPARE on lists checks order as well as content.
    QCOMPARE(bench.requests(actionRequests), requests);
    QCOMPARE(bench.spoken(), spoken);
}

void tst_ActionDispatch::talkingGestures_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("gesture");
    QTest::newRow("manual drive") << int(DriveMode::MANUAL) << false << true;
    QTest::newRow("automatic drive, paused") << int(DriveMode::AUTO) << true << true;
    QTest::newRow("automatic drive, driving") << int(DriveMode::AUTO) << false << false;
}

// Sends 30 greetings in one drive state and checks that each one gets a talk gesture numbered 1 to
// 15, or that none do while driving in automatic mode. It does not check that every number occurs.
void tst_ActionDispatch::talkingGestures()
{
    QFETCH(int, mode);
    QFETCH(bool, paused);
    QFETCH(bool, gesture);
    DialogueBench bench;
    // Drive mode travels through the data table as an int and is cast back here.
    bench.state().drive_mode = DriveMode(mode);
    bench.state().drive_paused = paused;
    for (int replica = 0; replica < 30; ++replica)
        bench.module->processReplica(DialogueBench::replica(QStringLiteral("Привет")));
    const QStringList requests = bench.requests({"signalScriptStart"});
    QCOMPARE(requests.size(), gesture ? 30 : 0);
    // Anchored at both ends, so extra text around the script name fails the match.
    const QRegularExpression talk(QStringLiteral("^signalScriptStart\\(talk([0-9]+)\\)$"));
    for (const QString &request : requests) {
        const QRegularExpressionMatch match = talk.match(request);
        QVERIFY2(match.hasMatch(), qPrintable(request));
        const int number = match.captured(1).toInt();
        QVERIFY2(number >= 1 && number <= 15, qPrintable(request));
    }
}

// A question action opens the default handler's dialog; the answer tapped is heard.
void tst_ActionDispatch::questionOnTheDialog()
{
    DialogueBench bench;
    // Sets the answers service's timing to Never before start.
    bench.host.answers().setTiming(StandinAnswerBase::Timing::Never);
    bench.module->start();
    // Begins an interaction before the question arrives.
    bench.host.interaction().update();
    // The question action is written "question:<question>?<answers separated by |>".
    bench.module->processReplica(DialogueBench::replica(
        QStringLiteral("Выбирайте"), QStringLiteral("question:Куда пойдём?Музей|Кафе")));
    Dialog *dialog = nullptr;
    // QTRY_VERIFY calls the lambda again until it returns a visible Dialog or the default timeout
    // runs out; the assignment keeps the found dialog for the steps below.
    QTRY_VERIFY((dialog = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<Dialog *>(widget); found && found->isVisible())
                return found;
        }
        return static_cast<Dialog *>(nullptr);
    }()));
    // A question without "few" shows buttons only, no check boxes.
    QVERIFY(dialog->findChildren<QCheckBox *>().isEmpty());
    QPushButton *cafe = velkaron::test::visibleButton(*dialog, QStringLiteral("Кафе"));
    QVERIFY(cafe);
    cafe->click();
    // The tapped answer reaches the module as the only query.
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("Кафе")});

    // "few": several answers may be ticked.
    bench.module->processReplica(DialogueBench::replica(
        QStringLiteral("Что ещё?"), QStringLiteral("question:Что взять?Чай|Кофе|few")));
    // The same Dialog object is shown again, now with check boxes.
    QTRY_VERIFY(dialog->isVisible() && !dialog->findChildren<QCheckBox *>().isEmpty());
}

void tst_ActionDispatch::textWaits_data()
{
    QTest::addColumn<bool>("fromQueue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Speech>("speech");
    QTest::addColumn<bool>("waits");

    // Four speech cases for each road give eight rows. Only real speech of a non-empty text that
    // outlives the start call leaves a wait.
    for (const bool fromQueue : {true, false}) {
        const char *kind = fromQueue ? "queued text" : "a replica's text";
        QTest::addRow("%s: until its speech ends", kind)
            << fromQueue << "Слушайте" << Speech::Speaks << true;
        QTest::addRow("%s, nothing to say", kind) << fromQueue << "" << Speech::Speaks << false;
        QTest::addRow("%s, no speech id", kind) << fromQueue << "Слушайте" << Speech::NoId << false;
        QTest::addRow("%s, spoken inside the start call", kind)
            << fromQueue << "Слушайте" << Speech::OverInsideStart << false;
    }
}

// The queue goes on past a "text" action once the speech of that text ended.
void tst_ActionDispatch::textWaits()
{
    QFETCH(bool, fromQueue);
    QFETCH(QString, text);
    QFETCH(Speech, speech);
    QFETCH(bool, waits);
    DialogueBench bench;
    StandinTTSService &service = bench.host.speech();
    // A failing service gives no speech id for the text.
    service.setFailing(speech == Speech::NoId);
    if (speech == Speech::OverInsideStart) {
        // Each job begins inside start(), and its beginning ends it there.
        service.setStartInside(true);
        // Connected on the ITTSService signal. With begun true, the job is finished while start()
        // is still on the stack, so the speech is over before the module could start waiting.
        connect(&service, qOverload<const QUuid &, const bool &>(&ITTSService::process), &service,
            [&service](const QUuid &, bool begun) {
                if (begun)
                    service.finishSpeech();
            });
    }
    // Something else speaking: the text's speech ends after it.
    bench.module->speakThis(QStringLiteral("Прежде"), false);
    const QString action = QStringLiteral("replica:text&") + text;
    if (fromQueue) {
        processQueue(bench, {action, marker});
    } else {
        bench.module->processReplica(DialogueBench::replica(QStringLiteral("Текст"), action));
        // On the replica road the marker is queued after processReplica returns; a true
        // actions_running below means the replica's text wait holds back the queue as well.
        processQueue(bench, {marker});
    }
    // With a wait the marker has not run yet; without one it has already run once.
    QCOMPARE(bench.state().actions_running, waits);
    QCOMPARE(bench.count("signalAnswersCaseReset"), waits ? 0 : 1);
    if (!waits)
        return;

    // The end of other speech does not end the wait.
    bench.host.speech().finishSpeech();
    QVERIFY(bench.state().actions_running);
    QCOMPARE(bench.count("signalAnswersCaseReset"), 0);
    // Waits until the text's own job has started, so the next finishSpeech ends that job.
    QTRY_VERIFY(bench.host.speech().isSpeaking());
    // Ending the text's speech ends the wait, runs the marker, and empties the queue.
    bench.host.speech().finishSpeech();
    QVERIFY(!bench.state().actions_running);
    QCOMPARE(bench.count("signalAnswersCaseReset"), 1);
    QVERIFY(bench.state().actions.isEmpty());
}

void tst_ActionDispatch::sleepTimes_data()
{
    // The sleep time is given in seconds and the expected timer interval in milliseconds. For
    // example, "0.05" gives 50. Negative and unparsable times give 0, and "1e12" seconds is
    // clamped to the largest int.
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("interval");
    QTest::newRow("seconds") << "0.05" << 50;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("not a number") << "nan" << 0;
    QTest::newRow("not a number at all") << "soon" << 0;
    QTest::newRow("huge") << "1e12" << std::numeric_limits<int>::max();
}

// A sleep is a timer the queue waits for, clamped to what a timer can wait.
void tst_ActionDispatch::sleepTimes()
{
    QFETCH(QString, time);
    QFETCH(int, interval);
    DialogueBench bench;
    QElapsedTimer clock;
    clock.start();
    processQueue(bench, {QStringLiteral("sleep:") + time, marker});
    // processQueue returns at once, so the sleep is a timer and does not block.
    QVERIFY(clock.elapsed() < 1000);
    QTimer *sleep = bench.timer("action_sleep_timer");
    QVERIFY(sleep->isActive());
    QCOMPARE(sleep->interval(), interval);
    QVERIFY(bench.state().actions_running);
    // Interval 0 and 50 ms are waited out. The clamped interval never fires during the test, so
    // the case stops here.
    if (interval > 1000)
        return;
    QTRY_COMPARE(bench.count("signalAnswersCaseReset"), 1);
    QVERIFY(!bench.state().actions_running);
}

void tst_ActionDispatch::refusedScriptOfAReplicaDoesNotWait()
{
    DialogueBench bench;
    // "unknown" has no properties on the host. The request is still emitted once, but a replica's
    // refused script sets up neither a wait nor a retry.
    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Смотрите"), QStringLiteral("script:unknown")));
    QCOMPARE(bench.requests({"signalScriptStart"}), QStringList {"signalScriptStart(unknown)"});
    QVERIFY(!bench.state().actions_running);
    QVERIFY(!bench.timer("script_retry_timer")->isActive());
}

void tst_ActionDispatch::emptyingTheQueueEndsItsWait()
{
    DialogueBench bench;
    processQueue(bench, {QStringLiteral("sleep:60"), marker});
    QVERIFY(bench.state().actions_running);
    // start() empties the queue, ends the wait, and stops the sleep timer.
    bench.module->start();
    QVERIFY(!bench.state().actions_running);
    QVERIFY(bench.state().actions.isEmpty());
    QVERIFY(!bench.timer("action_sleep_timer")->isActive());
}

void tst_ActionDispatch::setAsideHeadKeepsItsWait_data()
{
    // 0.1 s ends inside the interaction; 1.5 s outlives it but stays within QTRY_COMPARE's default
    // five seconds.
    QTest::addColumn<bool>("sleepEndsDuringTheInteraction");
    QTest::addColumn<QString>("sleep");
    QTest::newRow("its sleep ends during the interaction") << true << "sleep:0.1";
    QTest::newRow("its sleep ends after the interaction") << false << "sleep:1.5";
}

// In automatic drive an interaction sets the queue aside; its head's wait goes with it.
void tst_ActionDispatch::setAsideHeadKeepsItsWait()
{
    QFETCH(bool, sleepEndsDuringTheInteraction);
    QFETCH(QString, sleep);
    DialogueBench bench;
    bench.module->start();
    VelkaronDialogModulePrivate &d = bench.state();
    standAtTheMainPoint(bench);
    processQueue(bench, {sleep, marker});
    QVERIFY(d.actions_running);

    // The update moves both queued actions into saved_actions and clears actions_running.
    bench.host.interaction().update();
    QVERIFY(d.actions.isEmpty());
    QCOMPARE(d.saved_actions.size(), 2);
    QVERIFY(!d.actions_running);
    if (sleepEndsDuringTheInteraction) {
        // The sleep leaves the saved list when it ends, but the marker behind it stays saved and
        // does not run.
        QTRY_COMPARE(d.saved_actions.size(), 1);
        QCOMPARE(bench.count("signalAnswersCaseReset"), 0);
    }

    // The finish restores the queue. If the sleep has ended, the marker runs at once; otherwise
    // the sleep's remaining time runs first.
    bench.host.interaction().finish();
    QCOMPARE(d.saved_actions.size(), 0);
    QCOMPARE(bench.count("signalAnswersCaseReset"), sleepEndsDuringTheInteraction ? 1 : 0);
    QTRY_COMPARE(bench.count("signalAnswersCaseReset"), 1);
    QVERIFY(d.actions.isEmpty());
    QVERIFY(!d.actions_running);
}

void tst_ActionDispatch::refusedQueuedScriptStartsOnTheThirdTry()
{
    DialogueBench bench;
    // The third argument is 2 here; the three signalScriptStart counted below show the first two
    // requests refused.
    bench.host.scripts().setProperties(QStringLiteral("dance"), {QStringLiteral("move")}, 2);
    QElapsedTimer clock;
    clock.start();
    processQueue(bench, {QStringLiteral("script:dance"), marker});
    // The caller goes on at once; a timer tries again.
    QVERIFY(clock.elapsed() < 400);
    QCOMPARE(bench.count("signalScriptStart"), 1);
    QTimer *retry = bench.timer("script_retry_timer");
    QVERIFY(retry->isActive());
    // Retries come 500 ms apart.
    QCOMPARE(retry->interval(), 500);
    QVERIFY(bench.state().actions_running);

    QTRY_VERIFY_WITH_TIMEOUT(bench.host.scripts().isRunning(), 5000);
    // Twice 500 ms, less a coarse timer's slack.
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(bench.count("signalScriptStart"), 3);
    QVERIFY(!retry->isActive());
    QVERIFY(bench.module->isScriptRunned());
    QCOMPARE(bench.count("signalAnswersCaseReset"), 0);

    // The script's end ends the queue's wait, so the marker runs.
    bench.host.scripts().finishScript();
    QCOMPARE(bench.count("signalAnswersCaseReset"), 1);
    QVERIFY(!bench.state().actions_running);
}

/*
 * In automatic drive at the main point, an interaction sets the queue aside while its head,
 * a script the host refused, waits to be tried again: it is not tried during the
 * interaction, and at its end it is asked for again and runs.
 */
void tst_ActionDispatch::refusedQueuedScriptAskedForAgainAfterAnInteraction()
{
    DialogueBench bench;
    // With 1, only the first request is refused.
    bench.host.scripts().setProperties(QStringLiteral("dance"), {QStringLiteral("move")}, 1);
    bench.module->start();
    VelkaronDialogModulePrivate &d = bench.state();
    standAtTheMainPoint(bench);
    processQueue(bench, {QStringLiteral("script:dance"), marker});
    QCOMPARE(bench.count("signalScriptStart"), 1);
    QTimer *retry = bench.timer("script_retry_timer");
    QVERIFY(retry->isActive());

    // The update stops the retry timer and sets both actions aside.
    bench.host.interaction().update();
    QCOMPARE(d.saved_actions.size(), 2);
    QVERIFY(!retry->isActive());
    QVERIFY(!d.actions_running);

    // The finish asks for the script again at once, without waiting for the retry timer. The
    // second request is accepted, giving two requests in all.
    bench.host.interaction().finish();
    QCOMPARE(bench.requests({"signalScriptStart"}),
        (QStringList {"signalScriptStart(dance)", "signalScriptStart(dance)"}));
    QCOMPARE(bench.host.scripts().current(), QStringLiteral("dance"));
    QVERIFY(d.saved_actions.isEmpty());
    QCOMPARE(bench.count("signalAnswersCaseReset"), 0);

    bench.host.scripts().finishScript();
    QCOMPARE(bench.count("signalAnswersCaseReset"), 1);
    QVERIFY(d.actions.isEmpty());
    QVERIFY(!d.actions_running);
}

// The cancel leaves another wait as it was; one on the cancelled script ends, as that
// script will not report its end.
void tst_ActionDispatch::scriptWithoutNameCancels()
{
    DialogueBench bench;
    bench.host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    // A sleep wait starts first; the cancel below leaves it running.
    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Секунду"), QStringLiteral("sleep:60")));
    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Отмена"), QStringLiteral("script")));
    QCOMPARE(bench.count("signalScriptCancel"), 1);
    QVERIFY(bench.state().actions_running);

    // A second bench, so the cancelled script's wait is the only wait there.
    DialogueBench scripted;
    scripted.host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    scripted.module->processReplica(
        DialogueBench::replica(QStringLiteral("Смотрите"), QStringLiteral("script:wave")));
    QVERIFY(scripted.state().actions_running);
    scripted.module->processReplica(
        DialogueBench::replica(QStringLiteral("Отмена"), QStringLiteral("script")));
    QVERIFY(!scripted.state().actions_running);
    QVERIFY(!scripted.module->isScriptRunned());
    QVERIFY(!scripted.host.scripts().isRunning());
}

void tst_ActionDispatch::queuedScriptGoesBeforeARunningOne()
{
    DialogueBench bench;
    // talk1 to talk15 get properties, so the talking gesture of "Привет" is accepted and actually
    // runs.
    for (int gesture = 1; gesture <= 15; ++gesture)
        bench.host.scripts().setProperties(
            QStringLiteral("talk%1").arg(gesture), {QStringLiteral("hand")});
    bench.host.scripts().setProperties(QStringLiteral("bow"), {QStringLiteral("head")});
    bench.module->processReplica(DialogueBench::replica(QStringLiteral("Привет")));
    QVERIFY(bench.module->isScriptRunned());
    // Clears emissions so the cancel and start compare without the gesture's own request.
    bench.host.emissions().clear();
    processQueue(bench, {QStringLiteral("script:bow")});
    // The running gesture is cancelled before bow is started.
    QCOMPARE(bench.requests({"signalScriptCancel", "signalScriptStart"}),
        (QStringList {"signalScriptCancel()", "signalScriptStart(bow)"}));
    QCOMPARE(bench.host.scripts().current(), QStringLiteral("bow"));
}

void tst_ActionDispatch::oneScriptAtATime()
{
    DialogueBench bench;
    bench.host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    bench.host.scripts().setProperties(QStringLiteral("face"), {QStringLiteral("head")});
    QString text;
    // startActionScript returns true when the script was accepted. The second call, made while
    // wave runs, is refused without a request, so the count stays at one.
    QVERIFY(bench.module->startActionScript(QStringLiteral("wave"), text));
    QVERIFY(!bench.module->startActionScript(QStringLiteral("wave"), text));
    QCOMPARE(bench.count("signalScriptStart"), 1);
    bench.host.scripts().finishScript();
    QVERIFY(!bench.module->isScriptRunned());

    // On the way to a point only the face and actuator scripts are asked for.
    bench.state().navigating = true;
    QVERIFY(!bench.module->startActionScript(QStringLiteral("wave"), text));
    // Still one "wave" request: the refusal while navigating emits nothing.
    QCOMPARE(bench.requests({"signalScriptStart"}).filter(QStringLiteral("wave")).size(), 1);
    QVERIFY(bench.module->startActionScript(QStringLiteral("face"), text));
}

// An interaction that ended while a script ran ends with the script; it does not start
// again.
void tst_ActionDispatch::scriptEndCompletesADeferredInteractionEnd()
{
    DialogueBench bench;
    bench.host.scripts().setProperties(QStringLiteral("wave"), {QStringLiteral("hand")});
    bench.module->start();
    // Starting the script inside an interaction sets script_started_in_interaction.
    bench.host.interaction().update();
    QString text;
    QVERIFY(bench.module->startActionScript(QStringLiteral("wave"), text));
    QVERIFY(bench.state().script_started_in_interaction);
    // The finish is held back while that script runs: the pending flag is set and no
    // signalAnswersReset is emitted.
    bench.host.interaction().finish();
    QVERIFY(bench.state().finish_interaction_pending);
    QCOMPARE(bench.count("signalAnswersReset"), 0);

    // The script's end completes the held-back finish exactly once.
    bench.host.scripts().finishScript();
    QVERIFY(!bench.state().finish_interaction_pending);
    QVERIFY(!bench.state().in_interaction);
    QCOMPARE(bench.count("signalAnswersReset"), 1);
}

void tst_ActionDispatch::stopLeavesNothingGoing()
{
    DialogueBench bench;
    // 100 refusals keep the retry timer active through the whole case.
    bench.host.scripts().setProperties(QStringLiteral("dance"), {QStringLiteral("move")}, 100);
    // The app:Photo action below refers to this listed application.
    bench.host.setApplications(DialogueBench::applications({QStringLiteral("org.velkaron.photo")}));
    bench.module->start();
    // Promo timeout of 1, before the promo replica is spoken.
    bench.module->setTimeoutPromo(1);
    processQueue(bench, {QStringLiteral("script:dance"), marker});
    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Скидки"), QStringLiteral("app:Photo")));
    bench.module->speakThis(
        QStringLiteral("Скидки!"), false, false, ID(0, QUuid()), Replica::Promo);
    bench.module->processReplica(
        DialogueBench::replica(QStringLiteral("Жду"), QStringLiteral("sleep:60")));
    // Empty face info; the check below shows it starts head_reset_timer.
    bench.module->setFaceInfo({});
    QVERIFY(bench.timer("script_retry_timer")->isActive());
    QVERIFY(bench.timer("head_reset_timer")->isActive());

    // Every kind of pending work is in place at this point: a retrying script, an app start, promo
    // speech, a sleep wait, and a head reset.
    bench.module->stop();
    VelkaronDialogModulePrivate &d = bench.state();
    QVERIFY(d.actions.isEmpty());
    QVERIFY(!d.actions_running);
    QVERIFY(!d.app_start_pending);
    for (const char *timer : {"script_retry_timer", "action_sleep_timer", "head_reset_timer"})
        QVERIFY2(!bench.timer(timer)->isActive(), timer);

    // Speech asked for before stop still plays. The loop ends every job, and still no app starts
    // and no promo timer starts: the state pending before stop does not act on these speech ends.
    QTRY_VERIFY(bench.host.speech().isSpeaking());
    while (!bench.host.speech().currentJob().isNull())
        bench.host.speech().finishSpeech();
    QCOMPARE(bench.count("signalStartApp"), 0);
    QVERIFY(!bench.timer("promo_text_timer")->isActive());

    // The host's own requests still work.
    bench.host.emissions().clear();
    // After stop, a replica without actions is still spoken.
    bench.module->processReplica(DialogueBench::replica(QStringLiteral("Я здесь")));
    QCOMPARE(bench.spoken(), QStringList {QStringLiteral("Я здесь")});
}

// Creates the application object, which the Dialog widget of questionOnTheDialog needs, and runs
// every slot in declaration order.
QTEST_MAIN(tst_ActionDispatch)

#include "tst_actiondispatch.moc"
