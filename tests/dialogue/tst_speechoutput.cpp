/*
 * Drives the dialogue module through a DialogueBench whose host records emitted signals, macro
 * replacements and speech requests, then checks what reached speech and in what order. Each
 * data-driven slot pairs a _data table with a body that QFETCHes the row, builds a fresh bench,
 * sets host settings or state, calls start(), processReplica, speakThis or setTTSProcess, and
 * compares the recorded calls. Several tests hook signalTTSStart or the speech service's process
 * signal to call back into the module. Others end jobs by hand with finishSpeech and inspect
 * private state through bench.state() and named timers. QTRY_ macros wait for speech that ends on
 * its own after speechDelay milliseconds.
 */
#include "dialoguebench.h"
#include "warningfreetest.h"

#include <QtTest>

using velkaron::test::DialogueBench;

namespace {

// Expected speech when recognition is asked for with no main person, or when the main person is
// lost before the speech ends; it is compared verbatim against the spoken list.
const QString apology = QStringLiteral("Извините, я не могу вас идентифицировать");
// The stand-in speaks this long unless a test ends the speech itself.
constexpr int speechDelay = 30;

// Reduces recorded calls to their first argument as text, e.g. the replace calls to the strings
// handed to the macros replacer; a call with no arguments gives an empty string, because value(0)
// then returns an invalid QVariant.
QStringList firstArguments(const QList<QVariantList> &calls)
{
    QStringList texts;
    for (const QVariantList &arguments : calls)
        texts << arguments.value(0).toString();
    return texts;
}

} // namespace

/*
 * Replicas on their way to speech on the stand-in host, which speaks with a delay: how the
 * text is prepared, the queue of replicas while one is processed (also from inside the
 * speech request), what a speech end does depending on whose end it is, applications that
 * wait for the end of speech, and the end of an interaction that waits for it.
 */
class tst_SpeechOutput : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    // QtTest runs the slots in declaration order, calling a name_data slot first to fill the rows
    // that the slot name then runs once each.
    void textPreparation_data();
    void textPreparation();
    void eyes_data();
    void eyes();
    void repeatSpeaksThePreviousReplica();
    void replicaQueuedFromInsideTheSpeechRequest();
    void burstOfQueuedReplicas();
    void speechEndOfAnotherJob();
    void startReportAdoptsTheJob();
    void speechOverInsideItsStart_data();
    void speechOverInsideItsStart();
    void pendingApplications_data();
    void pendingApplications();
    void interactionEndWaitsForTheSpeech();
    void promoIdEndsWithItsSpeech();
};

// With frequency 3 the replacer gets the '{user}, ' prefix on the first text and on every third
// after it, so texts 1 and 4 in the first row; frequencies 1 and 0 both prefix every text.
void tst_SpeechOutput::textPreparation_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QStringList>("texts");
    // What the macros replacer was given, once per text.
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<QStringList>("spoken");

    QTest::newRow("the name on one replica in three")
        << "АННА" << 3 << QStringList {"Привет", "Как дела?", "Пока", "Снова здесь"}
        << QStringList {"{user}, Привет", "Как дела?", "Пока", "{user}, Снова здесь"}
        << QStringList {"АННА, Привет", "Как дела?", "Пока", "АННА, Снова здесь"};
    QTest::newRow("every replica at frequency 1")
        << "АННА" << 1 << QStringList {"Раз", "Два"} << QStringList {"{user}, Раз", "{user}, Два"}
        << QStringList {"АННА, Раз", "АННА, Два"};
    QTest::newRow("every replica at frequency 0")
        << "АННА" << 0 << QStringList {"Раз", "Два"} << QStringList {"{user}, Раз", "{user}, Два"}
        << QStringList {"АННА, Раз", "АННА, Два"};
    // A text already holding the user macro, here in upper case, gets no prefix, still counts
    // toward the frequency so 'Пока' is unnamed, and is spoken with the macro left as written.
    QTest::newRow("a user macro in any case counts")
        << "АННА" << 3 << QStringList {"Рады видеть, {USER}", "Пока"}
        << QStringList {"Рады видеть, {USER}", "Пока"}
        << QStringList {"Рады видеть, {USER}", "Пока"};
    // '?!' takes the slot that would carry the name but gets no prefix, so with frequency 3
    // neither later text is named.
    QTest::newRow("punctuation only advances the counter")
        << "АННА" << 3 << QStringList {"?!", "Пока", "Снова"} << QStringList {"?!", "Пока", "Снова"}
        << QStringList {"?!", "Пока", "Снова"};
    // Empty and blank texts never reach the replacer and leave the counter alone, so 'Пока', the
    // first real text, is named.
    QTest::newRow("an empty text does not")
        << "АННА" << 3 << QStringList {"", "   ", "Пока"} << QStringList {"{user}, Пока"}
        << QStringList {"АННА, Пока"};
    // With an empty user name the replacer still gets the prefix, but the spoken text has neither
    // name nor comma.
    QTest::newRow("nobody to name") << "" << 3 << QStringList {"Привет"}
                                    << QStringList {"{user}, Привет"} << QStringList {"Привет"};
    // After an empty name, commas and blanks are trimmed from both ends of the spoken text while
    // the inner comma stays.
    QTest::newRow("commas and blanks at the ends, not inside")
        << "" << 1 << QStringList {" , ,Налево, потом прямо , ,"}
        << QStringList {"{user}, , ,Налево, потом прямо , ,"}
        << QStringList {"Налево, потом прямо"};
    QTest::newRow("markup is removed")
        << "" << 3 << QStringList {"<b>Налево</b> и <i>прямо</i>"}
        << QStringList {"{user}, <b>Налево</b> и <i>прямо</i>"} << QStringList {"Налево и прямо"};
    // The name goes into the text literally; its braces are not read as macros again.
    QTest::newRow("a name that looks like macros stays text")
        << "{repeat} {user}" << 3 << QStringList {"Привет"} << QStringList {"{user}, Привет"}
        << QStringList {"{repeat} {user}, Привет"};
}

// The frequency is stored on the host before start() and the user name after it. Each text goes
// through processReplica in turn, and both lists are compared whole, so an extra or missing
// replace call fails the row.
void tst_SpeechOutput::textPreparation()
{
    QFETCH(QString, userName);
    QFETCH(int, frequency);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, replaced);
    QFETCH(QStringList, spoken);
    DialogueBench bench;
    bench.host.setSetting(QStringLiteral("/system/frequencyNameSaid"), frequency);
    bench.module->start();
    bench.host.macros().setUserName(userName);
    for (const QString &text : qAsConst(texts))
        bench.module->processReplica(DialogueBench::replica(text));
    QCOMPARE(
        firstArguments(bench.host.macros().calls().every(QStringLiteral("replace"))), replaced);
    QCOMPARE(bench.spoken(), spoken);
}

// Animation 0 leaves the eyes at the replica's default, as the row name says; a nonzero animation
// is passed through, e.g. 5 gives signalEyes(5).
void tst_SpeechOutput::eyes_data()
{
    QTest::addColumn<int>("animation");
    QTest::addColumn<int>("eyes");
    QTest::newRow("none: the replica's default") << 0 << 11;
    QTest::newRow("its own") << 5 << 5;
}

void tst_SpeechOutput::eyes()
{
    QFETCH(int, animation);
    QFETCH(int, eyes);
    DialogueBench bench;
    const ReplicaPtr replica = DialogueBench::replica(QStringLiteral("Привет"));
    replica->setAnimation(Animation(animation));
    bench.module->processReplica(replica);
    // Checks the order as well: the eyes signal comes before the speech start request with its
    // fixed flag list.
    QCOMPARE(bench.requests({"signalEyes", "signalTTSStart"}),
        (QStringList {QStringLiteral("signalEyes(%1)").arg(eyes),
            "signalTTSStart(Привет, false, true, 0, 0, false)"}));
}

// A bare {repeat} with nothing spoken before still reaches the replacer with the macro in it.
// After 'Налево' with a user:point action, {repeat} re-speaks that very replica: the same pointer,
// the text twice and the action sent a second time.
void tst_SpeechOutput::repeatSpeaksThePreviousReplica()
{
    DialogueBench bench;
    bench.module->processReplica(DialogueBench::replica(QStringLiteral("{repeat}")));
    QVERIFY(firstArguments(bench.host.macros().calls().every(QStringLiteral("replace")))
                .first()
                .contains(QStringLiteral("{repeat}")));

    const ReplicaPtr directions
        = DialogueBench::replica(QStringLiteral("Налево"), QStringLiteral("user:point"));
    bench.module->processReplica(directions);
    bench.module->processReplica(DialogueBench::replica(QStringLiteral("{repeat}")));
    // The same replica, with its own action.
    QCOMPARE(bench.state().current_replica, directions);
    // Skips whatever the first bare {repeat} produced; only the two later speeches are checked.
    QCOMPARE(bench.spoken().mid(1), (QStringList {"Налево", "Налево"}));
    QCOMPARE(bench.count("signalUserAction"), 2);
}

// The host reports the start and asks for the next replica from inside the speech request.
void tst_SpeechOutput::replicaQueuedFromInsideTheSpeechRequest()
{
    DialogueBench bench;
    // The service reports the start inside the request, so the hook below runs while 'Первая' is
    // still being processed.
    bench.host.speech().setStartInside(true);
    bench.host.speech().setSpeechDuration(speechDelay);
    const ReplicaPtr second = DialogueBench::replica(QStringLiteral("Вторая"));
    bench.host.emissions().onCall(
        QStringLiteral("signalTTSStart"), [&](const QVariantList &arguments) {
            if (arguments.value(0).toString() == QStringLiteral("Первая"))
                bench.module->processReplica(second, true);
        });
    bench.module->processReplica(DialogueBench::replica(QStringLiteral("Первая")), true);

    const QList<QVariantList> requests = bench.speechRequests();
    QCOMPARE(firstArguments(requests), (QStringList {"Первая", "Вторая"}));
    // Queued replicas do not cut the one before.
    QCOMPARE(requests.value(0).value(1).toBool(), true);
    QCOMPARE(requests.value(1).value(1).toBool(), false);
    // By the time the outer call returns, the queue is drained and the busy flag cleared, while
    // speech itself goes on for speechDelay milliseconds.
    QVERIFY(bench.state().replica_queue.isEmpty());
    QVERIFY(!bench.state().replica_busy);
    QVERIFY(bench.module->isSpeaking());
    // Waits until the service has been asked to start twice and both speeches have ended.
    QTRY_COMPARE(bench.host.speech().calls().count(QStringLiteral("start")), 2);
    QTRY_VERIFY(!bench.module->isSpeaking());
}

// All 3000 replicas queued from inside one signalTTSStart hook must be spoken, in order, before
// the outer processReplica returns: spoken[0] is 'Начало' and spoken[i+1] is the number i.
void tst_SpeechOutput::burstOfQueuedReplicas()
{
    constexpr int burst = 3000;
    DialogueBench bench;
    bench.host.emissions().onCall(
        QStringLiteral("signalTTSStart"), [&](const QVariantList &arguments) {
            if (arguments.value(0).toString() != QStringLiteral("Начало"))
                return;
            for (int index = 0; index < burst; ++index)
                bench.module->processReplica(DialogueBench::replica(QString::number(index)));
        });
    bench.module->processReplica(DialogueBench::replica(QStringLiteral("Начало")));

    const QStringList spoken = bench.spoken();
    QCOMPARE(spoken.size(), burst + 1);
    for (int index = 0; index < burst; ++index)
        QCOMPARE(spoken.at(index + 1), QString::number(index));
    QVERIFY(bench.state().replica_queue.isEmpty());
}

// The end of a job other than the last one asked for does the work of every end, but not
// the work of the end of the robot's speech.
void tst_SpeechOutput::speechEndOfAnotherJob()
{
    DialogueBench bench;
    bench.host.setApplications(DialogueBench::applications({QStringLiteral("org.velkaron.photo")}));
    bench.module->start();
    VelkaronDialogModulePrivate &d = bench.state();
    // Critical battery makes the robot's speech end arm low_battery_timer, so the checks can tell
    // which kind of end ran.
    d.battery_state = BatteryState::CRITICAL;
    // The replica action becomes the first speech job (textJob); the sleep is what the queue
    // should reach once that job ends.
    d.actions
        = {Action(QStringLiteral("replica:text&Сначала это")), Action(QStringLiteral("sleep:60"))};
    bench.module->processActions();
    const QUuid textJob = d.speech_uuid;
    QVERIFY(d.actions_running);

    const ReplicaPtr photo
        = DialogueBench::replica(QStringLiteral("Улыбнитесь"), QStringLiteral("app:Photo:front"));
    // The anchor and the photo app let the robot's speech end be seen through reset_anchor_timer
    // and signalStartApp.
    photo->setAnchor(ID(7, QUuid()));
    bench.module->processReplica(photo);
    const QUuid photoJob = d.speech_uuid;
    QVERIFY(photoJob != textJob);
    QTRY_VERIFY(bench.module->isSpeaking());

    // The first finishSpeech ends textJob, which is no longer speech_uuid; the service then holds
    // photoJob.
    bench.host.speech().finishSpeech();
    QCOMPARE(bench.host.speech().currentJob(), photoJob);
    // The queue went on to the sleep.
    QCOMPARE(d.actions.size(), 1);
    QCOMPARE(d.actions.first().type(), Action::SleepAction);
    QVERIFY(bench.timer("action_sleep_timer")->isActive());
    // The robot still speaks.
    QVERIFY(bench.module->isSpeaking());
    QVERIFY(!bench.timer("reset_anchor_timer")->isActive());
    QVERIFY(!bench.timer("low_battery_timer")->isActive());
    QCOMPARE(bench.count("signalStartApp"), 0);

    // The second finishSpeech ends photoJob, the last one asked for: only now does the anchor
    // timer run at 10000 ms and the battery timer at 15000 ms, is promo switched off, and does the
    // pending photo app start with its parameter 'front'.
    bench.host.speech().finishSpeech();
    QVERIFY(!bench.module->isSpeaking());
    QVERIFY(bench.timer("reset_anchor_timer")->isActive());
    QCOMPARE(bench.timer("reset_anchor_timer")->interval(), 10000);
    QVERIFY(bench.timer("low_battery_timer")->isActive());
    QCOMPARE(bench.timer("low_battery_timer")->interval(), 15000);
    QVERIFY(!d.promo_enabled);
    QCOMPARE(bench.requests({"signalStartApp"}),
        QStringList {"signalStartApp(org.velkaron.photo, front)"});
}

// A start report with an id makes it speech_uuid; an end with another id leaves speaking on, and
// only the end with the adopted id stops it.
void tst_SpeechOutput::startReportAdoptsTheJob()
{
    DialogueBench bench;
    const QUuid job = QUuid::createUuid();
    bench.module->setTTSProcess(true, job);
    QCOMPARE(bench.state().speech_uuid, job);
    bench.module->setTTSProcess(false, QUuid::createUuid());
    QVERIFY(bench.module->isSpeaking());
    bench.module->setTTSProcess(false, job);
    QVERIFY(!bench.module->isSpeaking());
}

// The same scenario for a plain replica and a promo, which differ only in whether promo_text_timer
// is armed again afterward.
void tst_SpeechOutput::speechOverInsideItsStart_data()
{
    QTest::addColumn<Replica::Type>("type");
    QTest::newRow("a replica") << Replica::DefaultType;
    QTest::newRow("a promo") << Replica::Promo;
}

// A speech service that reports a job's end inside its start call leaves no id behind: the
// host's next speech ends the robot's speaking, and a promo's end brings the next promo.
void tst_SpeechOutput::speechOverInsideItsStart()
{
    QFETCH(Replica::Type, type);
    DialogueBench bench;
    bench.module->start();
    bench.module->setTimeoutPromo(1);
    StandinTTSService &service = bench.host.speech();
    service.setStartInside(true);
    // Ends the speech as soon as the service reports it begun, so with the start reported inside
    // the request both start and end happen inside speakThis.
    connect(&service, qOverload<const QUuid &, const bool &>(&ITTSService::process), &service,
        [&service](const QUuid &, bool begun) {
            if (begun)
                service.finishSpeech();
        });
    // Stopped so that its state after speakThis shows only what the nested end armed.
    bench.timer("promo_text_timer")->stop();

    bench.module->speakThis(QStringLiteral("Скидки!"), false, false, ID(0, QUuid()), type);
    QVERIFY(bench.state().speech_uuid.isNull());
    QVERIFY(bench.state().promo_speech_uuid.isNull());
    QVERIFY(!bench.module->isSpeaking());
    QCOMPARE(bench.timer("promo_text_timer")->isActive(), type == Replica::Promo);

    // A job the host started itself is adopted by its start report and ends with its own end,
    // since no earlier id is left to compare against.
    const QUuid hostJob = QUuid::createUuid();
    bench.module->setTTSProcess(true, hostJob);
    QVERIFY(bench.module->isSpeaking());
    bench.module->setTTSProcess(false, hostJob);
    QVERIFY(!bench.module->isSpeaking());
}

// faceWhenArmed is the main face set before the replica, faceAtTheEnd the one set before its
// speech ends; rows named for a missing main person use -2. startsAtOnce are requests sent during
// processReplica, startsAtTheEnd those sent after the speech.
void tst_SpeechOutput::pendingApplications_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<qint64>("faceWhenArmed");
    QTest::addColumn<qint64>("faceAtTheEnd");
    QTest::addColumn<QStringList>("startsAtOnce");
    QTest::addColumn<QStringList>("startsAtTheEnd");
    QTest::addColumn<QStringList>("spoken");

    // Empty text has no speech to wait for, so the app starts at once; the '&' between parameters
    // arrives as '|'.
    QTest::newRow("nothing to say: at once")
        << ""
        << "app:Photo:a&b" << qint64(-2) << qint64(-2)
        << QStringList {"signalStartApp(org.velkaron.photo, a|b)"} << QStringList()
        << QStringList();
    QTest::newRow("at the end of its speech")
        << "Фото"
        << "app:Photo" << qint64(-2) << qint64(-2) << QStringList()
        << QStringList {"signalStartApp(org.velkaron.photo, )"} << QStringList {"Фото"};
    // recognize turns automatic face tracking off at once, and at the end starts recognition with
    // fixed fields followed by the face id 7.
    QTest::newRow("face recognition of the main person")
        << "Узнаю вас"
        << "recognize" << qint64(7) << qint64(7) << QStringList {"signalFaceTrackingAuto(false)"}
        << QStringList {"signalStartApp(org.velkaron.facerecognize, name|age|gender|7)"}
        << QStringList {"Узнаю вас"};
    // If the main person is gone by the end, tracking is turned back on, no app starts, and the
    // apology follows the text.
    QTest::newRow("main person lost before the end")
        << "Узнаю вас"
        << "recognize" << qint64(7) << qint64(-2) << QStringList {"signalFaceTrackingAuto(false)"}
        << QStringList {"signalFaceTrackingAuto(true)"} << QStringList {"Узнаю вас", apology};
    // With no main person when armed, nothing is sent and the apology replaces the text.
    QTest::newRow("no main person: an apology instead")
        << "Узнаю вас"
        << "recognize" << qint64(-2) << qint64(-2) << QStringList() << QStringList()
        << QStringList {apology};
    QTest::newRow("loyalty of the main person")
        << "Бонусы"
        << "dataCollect:x" << qint64(7) << qint64(7) << QStringList()
        << QStringList {"signalStartApp(org.velkaron.loyalty, 7)"} << QStringList {"Бонусы"};
    // The acquaintance app gets the question stored in last_answer by the test body, then the face
    // id.
    QTest::newRow("acquaintance with the question asked")
        << "Познакомимся"
        << "meeting" << qint64(7) << qint64(7) << QStringList()
        << QStringList {"signalStartApp(org.velkaron.acquaintance, где фото|7)"}
        << QStringList {"Познакомимся"};
}

void tst_SpeechOutput::pendingApplications()
{
    QFETCH(QString, text);
    QFETCH(QString, actions);
    QFETCH(qint64, faceWhenArmed);
    QFETCH(qint64, faceAtTheEnd);
    QFETCH(QStringList, startsAtOnce);
    QFETCH(QStringList, startsAtTheEnd);
    QFETCH(QStringList, spoken);
    DialogueBench bench;
    bench.host.speech().setSpeechDuration(speechDelay);
    bench.module->start();
    bench.module->setFaceGeneral(faceWhenArmed);
    bench.state().last_answer = DialogueBench::answer(text, 1, QStringLiteral("где фото"));
    const QStringList watched {"signalStartApp", "signalFaceTrackingAuto"};
    // Cleared after start() and the face setup, so startsAtOnce holds only what processReplica
    // sent.
    bench.host.emissions().clear();

    bench.module->processReplica(DialogueBench::replica(text, actions));
    QCOMPARE(bench.requests(watched), startsAtOnce);
    // Changed while the speech still runs for speechDelay ms, so the end sees faceAtTheEnd.
    bench.module->setFaceGeneral(faceAtTheEnd);
    QTRY_COMPARE(bench.spoken(), spoken);
    // Also waits until the service holds no job, so a trailing apology has ended too.
    QTRY_VERIFY(!bench.module->isSpeaking() && bench.host.speech().currentJob().isNull());
    // Requests after the at-once ones must be exactly the end-time ones, and no app start may stay
    // pending.
    QCOMPARE(bench.requests(watched).mid(startsAtOnce.size()), startsAtTheEnd);
    QVERIFY(!bench.state().app_start_pending);
}

// update() starts an interaction. Finishing it mid-speech only marks the finish pending, with no
// answers reset; the speech end then completes it with one signalAnswersReset and the act_down
// script.
void tst_SpeechOutput::interactionEndWaitsForTheSpeech()
{
    DialogueBench bench;
    bench.module->start();
    bench.host.interaction().update();
    QVERIFY(bench.state().in_interaction);
    bench.module->speakThis(QStringLiteral("Это долгий рассказ"));
    QTRY_VERIFY(bench.module->isSpeaking());
    // Cleared once speech is running, so the counts below start from the finish.
    bench.host.emissions().clear();

    bench.host.interaction().finish();
    QVERIFY(!bench.state().in_interaction);
    QVERIFY(bench.state().finish_interaction_pending);
    QCOMPARE(bench.count("signalAnswersReset"), 0);

    bench.host.speech().finishSpeech();
    QVERIFY(!bench.state().finish_interaction_pending);
    QCOMPARE(bench.count("signalAnswersReset"), 1);
    QCOMPARE(bench.requests({"signalScriptStart"}), QStringList {"signalScriptStart(act_down)"});
}

// A promo's id ends with its job even during an interaction: the answer spoken after it is
// not taken for promo, so the interaction's end still waits for it.
void tst_SpeechOutput::promoIdEndsWithItsSpeech()
{
    DialogueBench bench;
    bench.module->start();
    bench.module->setTimeoutPromo(1);
    bench.host.interaction().update();
    bench.module->speakThis(
        QStringLiteral("Скидки!"), false, false, ID(0, QUuid()), Replica::Promo);
    QVERIFY(!bench.state().promo_speech_uuid.isNull());
    QTRY_VERIFY(bench.module->isSpeaking());
    // Ending the promo clears its id; inside the interaction, promo_text_timer is not armed again.
    bench.host.speech().finishSpeech();
    QVERIFY(bench.state().promo_speech_uuid.isNull());
    QVERIFY(!bench.timer("promo_text_timer")->isActive());

    // An ordinary answer, not a promo, so finishing the interaction during it leaves the finish
    // pending.
    bench.module->speakThis(QStringLiteral("Ответ на вопрос"));
    QTRY_VERIFY(bench.module->isSpeaking());
    bench.host.interaction().finish();
    QVERIFY(bench.state().finish_interaction_pending);

    // Outside an interaction the end of a promo brings the next one.
    bench.host.speech().finishSpeech();
    QVERIFY(!bench.state().finish_interaction_pending);
    bench.module->speakThis(
        QStringLiteral("Скидки!"), false, false, ID(0, QUuid()), Replica::Promo);
    QTRY_VERIFY(bench.module->isSpeaking());
    // Stopped just before the promo end, so its being active after it, at 1000 ms from
    // setTimeoutPromo(1), comes from that end.
    bench.timer("promo_text_timer")->stop();
    bench.host.speech().finishSpeech();
    QVERIFY(bench.timer("promo_text_timer")->isActive());
    QCOMPARE(bench.timer("promo_text_timer")->interval(), 1000);
}

// QTEST_MAIN supplies main() with an application object and event loop, which the timers and QTRY_
// waits need.
QTEST_MAIN(tst_SpeechOutput)

#include "tst_speechoutput.moc"
