/*
 * Drives a VelkaronDialogModule, mostly through DialogueBench, and checks it at the edges of its
 * life. It covers the signals start emits and the settings it reads, and how each setting answer
 * is parsed or replaced by its default with one warning. It also checks the seventeen child
 * timers, the LED presets, and values returned through PluginInterface's request signals. The rest
 * covers question handlers being installed, replaced and falling back, and what stop writes,
 * cancels, clears and emits. Tests read private state through bench.state() and the host's
 * recorded calls, and count warnings with MessageCapture.
 */
#include "dialog.h"
#include "dialogquestionhandler.h"
#include "dialoguebench.h"
#include "messagecapture.h"
#include "plugininterface.h"
#include "standinmacrosreplacer.h"
#include "warningfreetest.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using velkaron::test::DialogueBench;
using velkaron::test::MessageCapture;

namespace {

// A question handler that records what the module asks of it.
class RecordingQuestionHandler : public QuestionHandler
{
public:
    using QuestionHandler::QuestionHandler;

    // Any question marks the handler busy. cancel counts each call and clears the flag, so tests
    // can tell how often the module closed a question.
    void setQuestion(const QString &, const QStringList &, bool) override { working = true; }
    void cancel() override
    {
        ++cancels;
        working = false;
    }
    bool inWork() override { return working; }
    // Emits an answer under a fresh id, as a user's reply would arrive.
    void answer(const QString &text) { emit hasAnswer(QUuid::createUuid(), text); }

    int cancels = 0;
    bool working = false;
};

// The six keys start reads, in the order it reads them. When nothing answers, each is expected to
// warn exactly once.
const QStringList startSettings {QStringLiteral("/dialog/processFrontObstacle"),
    QStringLiteral("/system/frequencyNameSaid"), QStringLiteral("/dialog/useResetAnchor"),
    QStringLiteral("/dialog/timeoutResetAnchor"), QStringLiteral("/dialog/interruptWords"),
    QStringLiteral("/dialog/continueWords")};

// The interrupt words start falls back to when the answer for that setting cannot be used.
const QStringList defaultInterruptWords {"стой", "стоп", "хватит", "довольно", "заткнись", "stop"};

QVariantList ledFields(const Led &led)
{
    // Fields in order are location, type, time, count, r, g and b. Enums and byte channels are
    // cast to int, so these lists compare equal to plain integer lists.
    return {int(led.location()), int(led.type()), led.time(), int(led.count()), int(led.r()),
        int(led.g()), int(led.b())};
}

// The warnings that name the setting.
int warningsAbout(const MessageCapture &messages, const QString &key)
{
    int count = 0;
    for (const auto &message : messages.messages()) {
        // Only warnings count; other message types that mention the key are ignored.
        if (message.type == QtWarningMsg && message.text.contains(key))
            ++count;
    }
    return count;
}

} // namespace

/*
 * The module's frame on the stand-in host: what start asks and sends, the settings as the
 * host answers them, timers and LEDs, the values of the plugin's request signals, question
 * handlers coming and going, and stop.
 */
class tst_DialogueModule : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void startSendsAndReadsInOrder();
    void startSettingsAsAnswered_data();
    void startSettingsAsAnswered();
    void waitIntervalAsAnswered_data();
    void waitIntervalAsAnswered();
    void withoutAHostTheDefaultsHold();
    void timers_data();
    void timers();
    void ledPresets();
    void timeoutPromo_data();
    void timeoutPromo();
    void valuesThroughThePlugin();

    void installedHandlerTakesAnswers();
    void reinstallingCutsOtherConnections();
    void defaultHandlerComesBack_data();
    void defaultHandlerComesBack();
    void withoutHandlersCallsAreSkipped();

    void stopWritesVisitsOfRecognisedPeople();
    void stopEndsWhatWouldSpeakLater();
    void stopTwiceAndBeforeStart();
    void stopWithoutServices();
    void parentlessModuleDeletesItsHandler();
};

void tst_DialogueModule::startSendsAndReadsInOrder()
{
    DialogueBench bench;
    const QVariantList idle {0, 1, 65.0, 255, 0, 0, 150};
    // The second round checks that a repeated start sends and reads exactly what the first did.
    for (int round = 0; round < 2; ++round) {
        bench.host.emissions().clear();
        bench.module->start();
        const QList<StandinCalls::Call> calls = bench.host.emissions().all();
        QStringList names;
        for (const auto &call : calls)
            names << call.operation;
        const QString setting = QStringLiteral("signalSysParameter");
        // One setting read comes first, then the LED, ASR start, head enable and face tracking.
        // The remaining five reads follow.
        QCOMPARE(names,
            QStringList({setting, "signalLed", "signalASRStart", "signalHeadEnable",
                "signalFaceTrackingAuto", setting, setting, setting, setting, setting}));
        // The first LED start sends is the idle preset.
        QCOMPARE(ledFields(calls.at(1).arguments.value(0).value<Led>()), idle);
        // ASR start, head enable and automatic face tracking each carry a single true argument.
        for (int index : {2, 3, 4})
            QCOMPARE(calls.at(index).arguments, QVariantList {true});

        // The exact keys and defaults, types included: a host's store is keyed by them.
        QList<QVariantList> reads;
        for (const auto &call : calls) {
            if (call.operation == setting)
                reads << call.arguments;
        }
        const QList<QVariantList> expected {
            {QStringLiteral("/dialog/processFrontObstacle"), true},
            {QStringLiteral("/system/frequencyNameSaid"), 3},
            {QStringLiteral("/dialog/useResetAnchor"), false},
            {QStringLiteral("/dialog/timeoutResetAnchor"), 10},
            {QStringLiteral("/dialog/interruptWords"), defaultInterruptWords},
            {QStringLiteral("/dialog/continueWords"),
                QStringList {"ничего", "ниче", "продолжай", "проехали", "молчал", "молчала",
                    "nothing", "forget", "go on", "go ahead", "whatever", "continue",
                    "not important", "fine", "speak", "anyway", "never mind", "proceed", "carry on",
                    "follow up"}},
        };
        QCOMPARE(reads, expected);
        // QVariant equality converts between types, so 3 and 3.0 would compare equal. The userType
        // check pins each default's exact type.
        for (int index = 0; index < reads.size(); ++index)
            QCOMPARE(reads.at(index).at(1).userType(), expected.at(index).at(1).userType());
    }
    // Starting switches nothing on that waits.
    for (QTimer *timer :
        bench.module->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
}

void tst_DialogueModule::startSettingsAsAnswered_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QVariant>("used");
    QTest::addColumn<bool>("warns");

    // Whole numbers are kept as given, including 0 and -1, and numeric text is parsed ("7" gives
    // 7). Text that is not a number, a fraction or an invalid answer keeps the default 3 and warns
    // once.
    const QString frequency = QStringLiteral("/system/frequencyNameSaid");
    QTest::newRow("whole number") << frequency << QVariant(5) << QVariant(5) << false;
    QTest::newRow("zero as given") << frequency << QVariant(0) << QVariant(0) << false;
    QTest::newRow("number as text") << frequency << QVariant("7") << QVariant(7) << false;
    QTest::newRow("negative count as given") << frequency << QVariant(-1) << QVariant(-1) << false;
    QTest::newRow("not a number") << frequency << QVariant("seven") << QVariant(3) << true;
    QTest::newRow("not whole") << frequency << QVariant(2.5) << QVariant(3) << true;
    QTest::newRow("invalid answer") << frequency << QVariant() << QVariant(3) << true;

    // A bool, the text "false" or a number (0 meaning off) are accepted. Any other text keeps the
    // default true and warns.
    const QString obstacle = QStringLiteral("/dialog/processFrontObstacle");
    QTest::newRow("switch off") << obstacle << QVariant(false) << QVariant(false) << false;
    QTest::newRow("switch as text") << obstacle << QVariant("false") << QVariant(false) << false;
    QTest::newRow("switch as number") << obstacle << QVariant(0) << QVariant(false) << false;
    QTest::newRow("switch not a switch") << obstacle << QVariant("maybe") << QVariant(true) << true;

    // Zero seconds is kept, but a negative count is replaced by the default 10 with a warning.
    const QString resetAfter = QStringLiteral("/dialog/timeoutResetAnchor");
    QTest::newRow("seconds zero") << resetAfter << QVariant(0) << QVariant(0) << false;
    QTest::newRow("seconds negative") << resetAfter << QVariant(-5) << QVariant(10) << true;

    // A list of texts, a single text (made a one-word list), an empty list or a QVariantList of
    // texts are all accepted. A list holding a number, or a bare number, falls back to the default
    // words.
    const QString words = QStringLiteral("/dialog/interruptWords");
    QTest::newRow("word list") << words << QVariant(QStringList {"halt"})
                               << QVariant(QStringList {"halt"}) << false;
    QTest::newRow("one word as text")
        << words << QVariant("halt") << QVariant(QStringList {"halt"}) << false;
    QTest::newRow("empty list as given")
        << words << QVariant(QStringList()) << QVariant(QStringList()) << false;
    QTest::newRow("list of texts")
        << words << QVariant(QVariantList {"a", "b"}) << QVariant(QStringList {"a", "b"}) << false;
    QTest::newRow("list with a number")
        << words << QVariant(QVariantList {"a", 1}) << QVariant(defaultInterruptWords) << true;
    QTest::newRow("number for a list")
        << words << QVariant(42) << QVariant(defaultInterruptWords) << true;
}

void tst_DialogueModule::startSettingsAsAnswered()
{
    QFETCH(QString, key);
    QFETCH(QVariant, answer);
    QFETCH(QVariant, used);
    QFETCH(bool, warns);
    DialogueBench bench;
    bench.host.setSetting(key, answer);
    // Capturing starts after the host's setting is stored, so only warnings raised by start are
    // counted.
    MessageCapture messages;
    bench.module->start();
    QCOMPARE(warningsAbout(messages, key), warns ? 1 : 0);

    const VelkaronDialogModulePrivate &d = bench.state();
    // Maps each key to the private field it ends up in, so one row checks one field.
    const QMap<QString, QVariant> values {
        {QStringLiteral("/system/frequencyNameSaid"), d.name_sayed_freq},
        {QStringLiteral("/dialog/processFrontObstacle"), d.process_front_obstacle},
        {QStringLiteral("/dialog/timeoutResetAnchor"), d.reset_anchor_timeout},
        {QStringLiteral("/dialog/interruptWords"), d.interrupt_words},
    };
    QCOMPARE(values.value(key), used);
}

void tst_DialogueModule::waitIntervalAsAnswered_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("warns");

    const int longest = std::numeric_limits<int>::max();
    // Seconds are multiplied by 1000 and truncated, so 0.0459 s gives 45.9 and then 45 ms. 1e12 s
    // is beyond int milliseconds and is capped at INT_MAX. Negative, NaN, infinite, non-numeric,
    // list or invalid answers give 300 ms with a warning.
    QTest::newRow("seconds") << QVariant(0.05) << 50 << false;
    QTest::newRow("zero as given") << QVariant(0) << 0 << false;
    QTest::newRow("truncated to milliseconds") << QVariant(0.0459) << 45 << false;
    QTest::newRow("number as text") << QVariant("0.2") << 200 << false;
    QTest::newRow("beyond QTimer: the longest wait") << QVariant(1e12) << longest << false;
    QTest::newRow("negative") << QVariant(-1) << 300 << true;
    QTest::newRow("not a number") << QVariant(std::nan("")) << 300 << true;
    QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << 300 << true;
    QTest::newRow("text") << QVariant("soon") << 300 << true;
    QTest::newRow("list") << QVariant(QStringList {"1"}) << 300 << true;
    QTest::newRow("invalid answer") << QVariant() << 300 << true;
}

// A low-priority answer waits the answer wait's time for more speech.
void tst_DialogueModule::waitIntervalAsAnswered()
{
    QFETCH(QVariant, answer);
    QFETCH(int, interval);
    QFETCH(bool, warns);
    const QString key = QStringLiteral("/dialog/asrTimeoutFinal");
    DialogueBench bench;
    bench.host.setSetting(key, answer);
    MessageCapture messages;
    bench.module->start();
    bench.module->setInteraction(true);
    bench.say(QStringLiteral("где кафе"));

    // Cleared so that only warnings from the answer's wait are counted, not those from start.
    messages.clear();
    // The answer has source 5 and is final, which starts the wait instead of speaking at once.
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево"), 5), true);
    QTimer *wait = bench.timer("wait_final_timer");
    QVERIFY(wait->isActive());
    QCOMPARE(wait->interval(), interval);
    // Every step of the wait reads the setting: this answer took two steps.
    QCOMPARE(warningsAbout(messages, key), warns ? 2 : 0);
    // Stopped so the timer does not fire after the row ends.
    wait->stop();
}

void tst_DialogueModule::withoutAHostTheDefaultsHold()
{
    // Without a bench nothing answers the setting signals. start therefore uses its defaults and
    // warns once per key.
    VelkaronDialogModule module;
    QSignalSpy queries(&module, &VelkaronDialogModule::signalAnswersQuery);
    MessageCapture messages;
    module.start();
    for (const QString &key : startSettings)
        QCOMPARE(warningsAbout(messages, key), 1);

    // With the default limit of two, a final result is a query; with 0 it would not be.
    module.setInteraction(true);
    module.slotASRResult(QUuid::createUuid(), QStringLiteral("привет"));
    QCOMPARE(queries.count(), 1);
}

void tst_DialogueModule::timers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("singleShot");
    // Sixteen single-shot timers plus update_interaction_timer, which repeats, make the seventeen
    // direct children counted below.
    for (const char *name : {"asr_check_next_timer", "promo_text_timer", "asr_check_timer",
             "wait_final_timer", "pub_led_timer", "asr_interrupt_timer", "mic_mute_timer",
             "low_wifi_timer", "low_battery_timer", "speak_sorry_timer", "head_reset_timer",
             "action_sleep_timer", "unlock_general_timer", "reset_anchor_timer",
             "script_retry_timer", "sound_limit_timer"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    QTest::newRow("update_interaction_timer")
        << QStringLiteral("update_interaction_timer") << false;
}

void tst_DialogueModule::timers()
{
    QFETCH(QString, name);
    QFETCH(bool, singleShot);
    DialogueBench bench;
    // Only direct children are counted, so timers owned by child objects do not change the number.
    QCOMPARE(
        bench.module->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).size(), 17);
    const QList<QTimer *> named
        = bench.module->findChildren<QTimer *>(name, Qt::FindDirectChildrenOnly);
    QCOMPARE(named.size(), 1);
    QCOMPARE(named.first()->parent(), bench.module.get());
    QCOMPARE(named.first()->isSingleShot(), singleShot);
    QVERIFY(!named.first()->isActive());
}

void tst_DialogueModule::ledPresets()
{
    DialogueBench bench;
    const VelkaronDialogModulePrivate &d = bench.state();
    QCOMPARE(ledFields(d.led_idle), (QVariantList {0, 1, 65.0, 255, 0, 0, 150}));
    QCOMPARE(ledFields(d.led_listening), (QVariantList {0, 3, 1.0, 255, 255, 55, 0}));
    QCOMPARE(ledFields(d.led_heard), (QVariantList {0, 0, 1.0, 255, 0, 150, 0}));
    QCOMPARE(ledFields(d.led_speaking), (QVariantList {0, 3, 1.0, 255, 0, 150, 0}));

    // The idle colour changes, clamped, and is only sent by the next start.
    bench.module->setDefaultLed(300, -1, 150);
    QCOMPARE(bench.count("signalLed"), 0);
    bench.module->start();
    const QList<QVariantList> sent = bench.host.emissions().every(QStringLiteral("signalLed"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(ledFields(sent.first().value(0).value<Led>()),
        (QVariantList {0, 1, 65.0, 255, 255, 0, 150}));

    // The first partial result of an utterance shows the listening LED, once.
    bench.module->setInteraction(true);
    bench.host.emissions().clear();
    // Both calls are non-final partial results. Only the first turns the listening LED on.
    bench.module->setVariant(QUuid::createUuid(), QStringLiteral("при"), false, 0);
    bench.module->setVariant(QUuid::createUuid(), QStringLiteral("привет"), false, 0);
    const QList<QVariantList> listening = bench.host.emissions().every(QStringLiteral("signalLed"));
    QCOMPARE(listening.size(), 1);
    QCOMPARE(ledFields(listening.first().value(0).value<Led>()), ledFields(d.led_listening));
}

void tst_DialogueModule::timeoutPromo_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("enabled");
    // Only a positive number of seconds enables the promo. The timeout itself is stored as given,
    // even when it is zero or negative.
    QTest::newRow("positive") << 20 << true;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("negative") << -3 << false;
}

void tst_DialogueModule::timeoutPromo()
{
    QFETCH(int, seconds);
    QFETCH(bool, enabled);
    DialogueBench bench;
    bench.module->setTimeoutPromo(seconds);
    QCOMPARE(bench.state().promo_enabled, enabled);
    QCOMPARE(bench.state().promo_timeout, seconds);
}

// The host connects the module's signals to the plugin's request signals of the same names:
// the values the robot returns come back through both.
void tst_DialogueModule::valuesThroughThePlugin()
{
    VelkaronDialogModule module;
    module.setMacrosReplacer(QSharedPointer<StandinMacrosReplacer>::create());
    PluginInterface plugin;
    // Direct connections make each plugin signal's return value come back to the module's emit
    // within the same call.
    const auto direct = Qt::DirectConnection;
    connect(&module, &VelkaronDialogModule::signalTTSStart, &plugin,
        &PluginInterface::signalTTSStart, direct);
    connect(&module, &VelkaronDialogModule::signalGetReplica, &plugin,
        &PluginInterface::signalGetReplica, direct);

    // Nothing behind the plugin yet: null values, nothing spoken, nothing breaks.
    QMetaObject::invokeMethod(&module, "slotSpeakSorry");
    module.speakThis(QStringLiteral("раз"));
    QVERIFY(!module.isSpeaking());

    const QUuid job = QUuid::createUuid();
    QStringList spoken;
    // When a signal with a return value is emitted, Qt returns the value of the last slot invoked.
    // Connecting lambdas to the plugin's own signals therefore sets what the module receives.
    connect(
        &plugin, &PluginInterface::signalTTSStart, &plugin,
        [&spoken, job](const QString &text) {
            spoken << text;
            return job;
        },
        direct);
    connect(
        &plugin, &PluginInterface::signalGetReplica, &plugin,
        [](const Replica::Type &type) {
            return type == Replica::Sorry ? DialogueBench::replica(QStringLiteral("Простите"))
                                          : ReplicaPtr();
        },
        direct);
    QMetaObject::invokeMethod(&module, "slotSpeakSorry");
    QCOMPARE(spoken, QStringList {QStringLiteral("Простите")});

    // The job id came back: only its own end ends the speech.
    module.setTTSProcess(true, job);
    // An end reported for some other job id is ignored, so speech continues.
    module.setTTSProcess(false, QUuid::createUuid());
    QVERIFY(module.isSpeaking());
    module.setTTSProcess(false, job);
    QVERIFY(!module.isSpeaking());
}

void tst_DialogueModule::installedHandlerTakesAnswers()
{
    QObject owner;
    // Given an owner, the module creates its default DialogQuestionHandler as the owner's child,
    // which is where findChild looks.
    DialogueBench bench(&owner);
    bench.module->start();
    bench.module->setInteraction(true);
    auto *original = owner.findChild<DialogQuestionHandler *>();
    QVERIFY(original);
    RecordingQuestionHandler page;

    // Installing the same handler twice still gives one query per answer.
    bench.module->setQuestionHandler(&page);
    bench.module->setQuestionHandler(&page);
    // Once replaced, the original handler's answers are no longer taken as queries.
    emit original->hasAnswer(QUuid::createUuid(), QStringLiteral("старый"));
    page.answer(QStringLiteral("новый"));
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("новый")});
    // Taking the answer closed the installed handler's question, not the replaced one's.
    QCOMPARE(page.cancels, 1);
}

void tst_DialogueModule::reinstallingCutsOtherConnections()
{
    DialogueBench bench;
    bench.module->start();
    bench.module->setInteraction(true);
    RecordingQuestionHandler page;
    QObject other;
    int heardByOther = 0;
    bench.module->setQuestionHandler(&page);
    // The reinstall below disconnects every hasAnswer connection from the page, including this one
    // to another receiver, and then connects the module once.
    connect(&page, &QuestionHandler::hasAnswer, &other, [&heardByOther] { ++heardByOther; });
    // Someone else connected the module to the handler already: answers still come once.
    connect(&page, &QuestionHandler::hasAnswer, bench.module.get(),
        &VelkaronDialogModule::slotASRResult);

    bench.module->setQuestionHandler(&page);
    page.answer(QStringLiteral("да"));
    QCOMPARE(heardByOther, 0);
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("да")});
}

void tst_DialogueModule::defaultHandlerComesBack_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("installed handler destroyed") << true;
    QTest::newRow("null handler installed") << false;
}

// Deleting the installed handler and installing null each return the module to its original
// handler.
void tst_DialogueModule::defaultHandlerComesBack()
{
    QFETCH(bool, destroy);
    QObject owner;
    DialogueBench bench(&owner);
    bench.module->start();
    bench.module->setInteraction(true);
    auto *original = owner.findChild<DialogQuestionHandler *>();
    auto *page = new RecordingQuestionHandler;
    bench.module->setQuestionHandler(page);
    if (destroy)
        delete page;
    else
        bench.module->setQuestionHandler(nullptr);

    original->setQuestion(QStringLiteral("Продолжим?"), {}, false);
    emit original->hasAnswer(QUuid::createUuid(), QStringLiteral("Да"));
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("Да")});
    // Taking the answer closed the original handler's question.
    QVERIFY(!original->inWork());
    if (!destroy) {
        // After the null install, the module no longer uses the page, so stop leaves it
        // uncancelled even though it is busy.
        page->working = true;
        bench.module->stop();
        QCOMPARE(page->cancels, 0);
        delete page;
    }
}

void tst_DialogueModule::withoutHandlersCallsAreSkipped()
{
    QObject owner;
    DialogueBench bench(&owner);
    // Deleting the default handler and then the installed one leaves none. Stopping speech,
    // speaking and stopping still work, and the utterance is still queried.
    delete owner.findChild<DialogQuestionHandler *>();
    auto *page = new RecordingQuestionHandler;
    bench.module->setQuestionHandler(page);
    delete page;

    bench.module->start();
    bench.module->setInteraction(true);
    bench.module->stopSpeaking(QString());
    bench.say(QStringLiteral("привет"));
    QCOMPARE(bench.queries(), QStringList {QStringLiteral("привет")});
    bench.module->setInteraction(false);
    bench.module->stop();
}

void tst_DialogueModule::stopWritesVisitsOfRecognisedPeople()
{
    QObject owner;
    DialogueBench bench(&owner);
    bench.module->start();
    auto *handler = new RecordingQuestionHandler(&owner);
    bench.module->setQuestionHandler(handler);
    handler->working = true;

    // Faces of kinds 1, 2 and 3 in front of the robot, all three in the users database.
    const QDateTime before = QDateTime::currentDateTime().addDays(-30);
    for (int kind : {1, 2, 3}) {
        FaceInfo face;
        face.setId(100 + kind);
        face.setIdTrack(kind);
        face.setType(FaceInfo::Type(kind));
        UserData person;
        person.setInfo(face);
        person.setName(QStringLiteral("visitor %1").arg(kind));
        person.setLastVisit(before);
        QVERIFY(bench.host.users().addUser(person));
        bench.state().present_users.insert(kind, person);
    }
    // Kind 2 is made the main user, and face 102 is passed to setFaceGeneral.
    bench.state().main_user = bench.state().present_users.value(2);
    bench.module->setFaceGeneral(102);
    // Earlier calls are cleared so that only the calls stop makes are compared.
    bench.host.users().calls().clear();
    bench.host.macros().calls().clear();
    bench.host.emissions().clear();

    const QDateTime stopped = QDateTime::currentDateTime();
    bench.module->stop();
    QList<qint64> looked;
    for (const QVariantList &arguments : bench.host.users().calls().every("getUser"))
        looked << arguments.value(0).toLongLong();
    // Only kinds 2 and 3 (ids 102 and 103) are looked up and updated, so kind 1 keeps its
    // month-old visit.
    QCOMPARE(looked, (QList<qint64> {102, 103}));
    QCOMPARE(bench.host.users().calls().count(QStringLiteral("updateUser")), 2);
    const QMap<qint64, UserData> users = bench.host.users().users();
    QCOMPARE(users.value(101).lastVisit(), before);
    for (qint64 id : {102, 103})
        QVERIFY(users.value(id).lastVisit() >= stopped.addSecs(-1));

    // The user name in the macros is reset to an empty string, once.
    QCOMPARE(bench.host.macros().calls().every(QStringLiteral("setUserName")),
        QList<QVariantList> {{QString()}});
    QCOMPARE(handler->cancels, 1);
    QVERIFY(!handler->working);
    // Last, the stop is told to whoever holds work for the module.
    QCOMPARE(bench.host.emissions().operations(),
        (QStringList {QStringLiteral("lostMainUser"), QStringLiteral("stopDialog")}));
    QVERIFY(bench.module->userInfo().isEmpty());
    QVERIFY(bench.state().present_users.isEmpty());
    QVERIFY(bench.state().prev_present_users.isEmpty());
    // The main face id is reset to -2.
    QCOMPARE(bench.state().main_face_id, qint64(-2));
}

void tst_DialogueModule::stopEndsWhatWouldSpeakLater()
{
    DialogueBench bench;
    bench.host.answers().setReplica(Replica::Sorry, DialogueBench::replica("Простите"));
    bench.module->start();
    bench.module->setInteraction(true);
    bench.say(QStringLiteral("где кафе"));
    bench.module->setAnswerResult(DialogueBench::answer(QStringLiteral("Налево"), 5), true);
    QVERIFY(bench.timer("wait_final_timer")->isActive());
    // Timers started by hand must still be stopped by stop. The 100 ms wait shows that neither
    // these timers nor the pending answer make anything spoken.
    for (const char *name : {"promo_text_timer", "low_battery_timer", "update_interaction_timer",
             "reset_anchor_timer", "asr_interrupt_timer", "speak_sorry_timer"})
        bench.timer(name)->start(20);

    bench.module->stop();
    for (QTimer *timer :
        bench.module->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
    QTest::qWait(100);
    QVERIFY(bench.spoken().isEmpty());
}

void tst_DialogueModule::stopTwiceAndBeforeStart()
{
    DialogueBench bench;
    // A stop before any start still emits lostMainUser and stopDialog.
    bench.module->stop();
    FaceInfo face;
    face.setId(7);
    face.setType(FaceInfo::GeneralBase);
    UserData person;
    person.setInfo(face);
    QVERIFY(bench.host.users().addUser(person));
    bench.state().present_users.insert(1, person);
    bench.module->start();
    bench.module->start();
    bench.host.users().calls().clear();

    bench.module->stop();
    bench.module->stop();
    QCOMPARE(bench.host.users().calls().count(QStringLiteral("updateUser")), 1);
    // Three stops emit three of each. Only the first stop after the user became present updates
    // that user, since the calls were cleared after both starts.
    QCOMPARE(bench.count("lostMainUser"), 3);
    QCOMPARE(bench.count("stopDialog"), 3);
    bench.module->start();
    // Each start sends its own ASR start, even when the module is already started.
    QCOMPARE(bench.count("signalASRStart"), 3);
}

void tst_DialogueModule::stopWithoutServices()
{
    DialogueBench bench;
    // With no users database and no macros replacer, stop warns twice but still clears the present
    // users and emits lostMainUser.
    bench.module->setUsersDatabase({});
    bench.module->setMacrosReplacer({});
    FaceInfo face;
    face.setId(7);
    face.setType(FaceInfo::TemporaryBase);
    UserData person;
    person.setInfo(face);
    bench.state().present_users.insert(1, person);

    MessageCapture messages;
    bench.module->stop();
    int warnings = 0;
    for (const auto &message : messages.messages())
        warnings += message.type == QtWarningMsg;
    QCOMPARE(warnings, 2);
    QVERIFY(bench.state().present_users.isEmpty());
    QCOMPARE(bench.count("lostMainUser"), 1);
}

void tst_DialogueModule::parentlessModuleDeletesItsHandler()
{
    const auto dialogs = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += qobject_cast<Dialog *>(widget) != nullptr;
        return count;
    };
    // Pending deletions from earlier tests are flushed first, so the top-level count starts from
    // dialogs that really exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = dialogs();
    {
        VelkaronDialogModule module;
        // A parentless module creates a top-level Dialog. It disappears only after the deferred
        // deletes posted at the module's destruction have run.
        QCOMPARE(dialogs(), before + 1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dialogs(), before);

    // With a parent, the handler is the parent's and outlives the module.
    QObject owner;
    delete new VelkaronDialogModule(&owner);
    QVERIFY(owner.findChild<DialogQuestionHandler *>());
}

QTEST_MAIN(tst_DialogueModule)

#include "tst_dialoguemodule.moc"
