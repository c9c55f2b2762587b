/*
 * Checks RemoteControlService between a real PluginInterface and the dialogue module. It covers
 * what turning each takeover kind on and off emits and in which order, how the drive mode is taken
 * and given back, and that the module's hand and head signals reach the plugin only outside a
 * takeover. It also covers how moderation holds ordinary answers until an operator answer decides,
 * that teleop actions are stripped from answers, the operator call, and a service without its
 * plugin or module. RemoteBench writes the plugin's signals, the module's drive-mode requests and
 * both enabledChanged overloads into one ordered events list, and passed-on answer texts into
 * processed. Tests compare these lists against whole expected sequences.
 */
#include "dialoguebench.h"
#include "plugininterface.h"
#include "remotecontrolservice.h"
#include "warningfreetest.h"

#include <QElapsedTimer>
#include <QtTest>

using velkaron::test::DialogueBench;

namespace {

using Type = RemoteControlService::Type;
// Shorthands for the two takeover kinds used in every step list.
constexpr Type speech = RemoteControlService::RemoteSpeech;
constexpr Type teleop = RemoteControlService::Teleop;

// One call of setEnabled.
struct Step
{
    // The kind passed to setEnabled.
    Type type;
    // Whether that kind is turned on or off.
    bool state;
};

QString kindName(Type type)
{
    // Any kind other than speech prints as "Teleop".
    return type == speech ? QStringLiteral("RemoteSpeech") : QStringLiteral("Teleop");
}

QString onOff(bool state)
{
    return state ? QStringLiteral("on") : QStringLiteral("off");
}

// An answer as the answer base or the operator's channel gives it.
AnswerPtr answer(int source, const QString &text, const QString &actions = QString())
{
    // A new Answer whose replica has the text and actions given. The int is cast to a Source
    // unchecked, and every operator row here uses 9 while ordinary answers use 1. Actions are
    // bracketed entries such as "[teleop:stop]", split into separate actions as
    // teleopActionsAreTakenOut shows.
    const AnswerPtr result = AnswerPtr::create();
    Replica replica;
    replica.setText(text);
    replica.setActions(actions);
    result->setReplica(replica);
    result->setSource(Answer::Source(source));
    return result;
}

// The service between the real plugin interface and the module on the stand-in host, in
// automatic drive; what reaches the plugin, the drive requests and the service's signals
// in one list, in order.
class RemoteBench : public DialogueBench
{
public:
    RemoteBench()
    {
        // Takeovers start from automatic drive, so giving the drive back is seen as "drive AUTO".
        state().drive_mode = DriveMode::AUTO;
        QObject::connect(&plugin, &PluginInterface::signalHeadEnable,
            [this](bool on) { events << QStringLiteral("head ") + onOff(on); });
        QObject::connect(&plugin, &PluginInterface::signalHandRandom,
            [this] { events << QStringLiteral("hand"); });
        QObject::connect(
            module.get(), &VelkaronDialogModule::signalDriveMode, [this](DriveMode mode) {
                // Any mode other than AUTO is recorded as "drive MANUAL".
                events << (mode == DriveMode::AUTO ? QStringLiteral("drive AUTO")
                                                   : QStringLiteral("drive MANUAL"));
            });
        // The bool overload reports the service as a whole, and the overload below reports each
        // kind.
        QObject::connect(&service, qOverload<bool>(&RemoteControlService::enabledChanged),
            [this](bool on) { events << QStringLiteral("service ") + onOff(on); });
        QObject::connect(&service, qOverload<Type, bool>(&RemoteControlService::enabledChanged),
            [this](
                Type type, bool on) { events << kindName(type) + QLatin1Char(' ') + onOff(on); });
        QObject::connect(&service, &RemoteControlService::processAnswer,
            [this](const AnswerPtr &given) { processed << given->replica()->text(); });
        // All recorders are connected before init, so anything init emits is already recorded.
        service.init(&plugin, module.get());
    }

    PluginInterface plugin;
    RemoteControlService service;
    // Plugin signals, drive requests and service signals, in the order they happened.
    QStringList events;
    // Texts of answers the service passed on through processAnswer.
    QStringList processed;
};

} // namespace

// Registers Step so QList<Step> can be a QTest data column.
Q_DECLARE_METATYPE(Step)

/*
 * The operator's takeover on the real plugin interface and the module: what each kind turns
 * on and off, the drive mode taken over and given back, the module's links to the plugin,
 * moderation of answers with the held answer sent again 100 ms later, and teleop actions.
 */
class tst_RemoteControl : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void takeovers_data();
    void takeovers();
    void linksReachThePluginOnce();
    void moderation_data();
    void moderation();
    void moderatingTwice();
    void teleopActionsAreTakenOut();
    void operatorCall_data();
    void operatorCall();
    void commands_data();
    void commands();
    void withoutItsPlugin_data();
    void withoutItsPlugin();
};

void tst_RemoteControl::takeovers_data()
{
    // events is the whole expected sequence, and paused is both the expected promo pause and
    // whether the service ends enabled.
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("paused");

    // Turning teleop on from nothing: the plugin's head goes off, the drive goes to manual, then
    // the service and the kind report on.
    const QStringList teleopOn {"head off", "drive MANUAL", "service on", "Teleop on"};
    // Emitted when the last kind goes off, before that kind's own signal.
    const QStringList allOff {"head on", "drive AUTO", "service off"};
    QTest::newRow("teleoperation on") << QList<Step> {{teleop, true}} << teleopOn << true;
    QTest::newRow("remote speech as well: only its own signal")
        << QList<Step> {{teleop, true}, {speech, true}}
        << teleopOn + QStringList {"RemoteSpeech on"} << true;
    QTest::newRow("teleoperation on and off")
        << QList<Step> {{teleop, true}, {teleop, false}}
        << teleopOn + allOff + QStringList {"Teleop off"} << false;
    // Teleop off while speech stays on sends only "Teleop off"; head, drive and service come back
    // with the last kind.
    QTest::newRow("teleoperation ends first: the mode comes back at the end")
        << QList<Step> {{teleop, true}, {speech, true}, {teleop, false}, {speech, false}}
        << teleopOn + QStringList {"RemoteSpeech on", "Teleop off"} + allOff
            + QStringList {"RemoteSpeech off"}
        << false;
    // Speech first takes no drive; teleop takes it later, and AUTO returns only with the final
    // speech off.
    QTest::newRow("teleoperation during remote speech")
        << QList<Step> {{speech, true}, {teleop, true}, {teleop, false}, {speech, false}}
        << QStringList {"head off", "service on", "RemoteSpeech on", "drive MANUAL", "Teleop on",
               "Teleop off"}
            + allOff + QStringList {"RemoteSpeech off"}
        << false;
    // The second teleop takes manual again, but the end restores AUTO, the mode saved by the first
    // takeover.
    QTest::newRow("teleoperation twice: the first mode kept") << QList<Step> {{teleop, true},
        {speech, true}, {teleop, false}, {teleop, true}, {teleop, false}, {speech, false}}
                                                              << teleopOn
            + QStringList {"RemoteSpeech on", "Teleop off", "drive MANUAL", "Teleop on",
                "Teleop off", "head on", "drive AUTO", "service off", "RemoteSpeech off"}
                                                              << false;
    QTest::newRow("remote speech alone: the drive is not taken")
        << QList<Step> {{speech, true}, {speech, false}}
        << QStringList {"head off", "service on", "RemoteSpeech on", "head on", "service off",
               "RemoteSpeech off"}
        << false;
    // Turning off a kind that was never on sends only its own signal, with nothing from the
    // service.
    QTest::newRow("off while off")
        << QList<Step> {{teleop, false}} << QStringList {"Teleop off"} << false;
}

void tst_RemoteControl::takeovers()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, events);
    QFETCH(bool, paused);

    RemoteBench bench;
    // Set so the checks below show whether turning off ended the wait.
    bench.state().is_wait_answer = true;
    bool wasOn = false;
    for (const Step &step : steps) {
        bench.service.setEnabled(step.type, step.state);
        // wasOn records whether the service was on after any step.
        wasOn = wasOn || bench.service.isEnabled();
    }
    QCOMPARE(bench.events, events);
    QCOMPARE(bench.module->isPromoPaused(), paused);
    QCOMPARE(bench.service.isEnabled(), paused);
    // The module's drive follows through the navigation.
    QCOMPARE(bench.module->driveMode(),
        paused && bench.events.contains(QStringLiteral("drive MANUAL")) ? DriveMode::MANUAL
                                                                        : DriveMode::AUTO);
    // Turning off ends any wait for an answer.
    QCOMPARE(bench.state().is_wait_answer, !(wasOn && !paused));
}

// The module's head motion and hand gestures reach the plugin, once, except during a takeover.
void tst_RemoteControl::linksReachThePluginOnce()
{
    RemoteBench bench;
    // A second init on top of the constructor's; each signal still reaches the plugin once below,
    // so repeated init does not double the links.
    bench.service.init(&bench.plugin, bench.module.get());
    // Three rounds of remote speech on and off. While it is on, neither module signal reaches the
    // plugin.
    for (int cycle = 0; cycle < 3; ++cycle) {
        bench.service.setEnabled(speech, true);
        bench.events.clear();
        emit bench.module->signalHandRandom();
        emit bench.module->signalHeadEnable(true);
        QCOMPARE(bench.events, QStringList());
        bench.service.setEnabled(speech, false);
    }
    bench.events.clear();
    emit bench.module->signalHandRandom();
    emit bench.module->signalHeadEnable(false);
    // Afterwards both reach it once each, in emission order.
    QCOMPARE(bench.events, (QStringList {"hand", "head off"}));
}

void tst_RemoteControl::moderation_data()
{
    // remoteSpeech sets the speech takeover before moderation starts. atOnce is processed right
    // after the operator answer, later after the delay, and moderating is the expected moderation
    // state.
    QTest::addColumn<bool>("remoteSpeech");
    QTest::addColumn<AnswerPtr>("operatorAnswer");
    QTest::addColumn<QStringList>("atOnce");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<bool>("moderating");

    const QStringList operatorOnly {"Оператор"};
    QTest::newRow("the operator starts teleoperation: the held answer is dropped")
        << true << answer(9, "Оператор", "[teleop:start]") << operatorOnly << operatorOnly << false;
    QTest::newRow("the operator answers: the held answer is dropped")
        << false << answer(9, "Оператор") << operatorOnly << operatorOnly << true;
    // Only "[teleop:stop]" with no takeover left releases the held answer. The held answer is the
    // last ordinary one of the three.
    QTest::newRow("the operator ends teleoperation: the held answer 100 ms later")
        << false << answer(9, "Оператор", "[teleop:stop]") << operatorOnly
        << QStringList {"Оператор", "Третий"} << false;
    QTest::newRow("ended while a takeover stays on: dropped")
        << true << answer(9, "Оператор", "[teleop:stop]") << operatorOnly << operatorOnly << false;
    QTest::newRow("the operator's call: moderation goes on")
        << false << answer(9, "Оператор", "[teleop:call]") << operatorOnly << operatorOnly << true;
}

// While moderating, the last ordinary answer waits; the operator's answer decides.
void tst_RemoteControl::moderation()
{
    QFETCH(bool, remoteSpeech);
    QFETCH(AnswerPtr, operatorAnswer);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, later);
    QFETCH(bool, moderating);

    RemoteBench bench;
    bench.service.setEnabled(speech, remoteSpeech);
    // The moderating action turns moderation on before any answer arrives.
    bench.service.parseAction(Action(QStringLiteral("teleop:moderating")));
    QVERIFY(bench.service.isModerating());
    // Three ordinary answers arrive, and none is passed on while moderating.
    for (const char *text : {"Первый", "Второй", "Третий"})
        bench.service.setAnswer(answer(1, QString::fromUtf8(text)));
    QVERIFY(bench.processed.isEmpty());

    // Started just before the operator answer, so the released answer's delay can be measured.
    QElapsedTimer clock;
    clock.start();
    bench.service.setAnswer(operatorAnswer);
    QCOMPARE(bench.processed, atOnce);
    QCOMPARE(bench.service.isModerating(), moderating);
    if (later != atOnce) {
        QTRY_COMPARE(bench.processed, later);
        // The 90 ms lower bound leaves room for timer coarseness around the 100 ms delay.
        QVERIFY(clock.elapsed() >= 90);
    } else {
        // When nothing is due later, 300 ms with no change shows that no held answer comes out.
        QTest::qWait(300);
        QCOMPARE(bench.processed, later);
    }
}

void tst_RemoteControl::moderatingTwice()
{
    RemoteBench bench;
    bench.service.parseAction(Action(QStringLiteral("teleop:moderating")));
    bench.service.setAnswer(answer(1, "Ждёт"));
    // A second moderating action while already moderating leaves moderation on.
    bench.service.parseAction(Action(QStringLiteral("teleop:moderating")));
    // Across both actions and the held answer, the only event is a single "Teleop off".
    QCOMPARE(bench.events, QStringList {"Teleop off"});
    QVERIFY(bench.service.isModerating());
    // Not moderating, every answer goes through at once.
    bench.service.setModerating(false);
    bench.service.setAnswer(answer(1, "Сразу"));
    // Turning moderation off lets the new answer through at once, while the earlier held one stays
    // unsent.
    QCOMPARE(bench.processed, QStringList {"Сразу"});
}

// Teleop actions never reach the answer processed, nor the caller's answer, whose replica
// the processed one shares.
void tst_RemoteControl::teleopActionsAreTakenOut()
{
    RemoteBench bench;
    QList<AnswerPtr> given;
    QObject::connect(&bench.service, &RemoteControlService::processAnswer,
        [&given](const AnswerPtr &processed) { given << processed; });
    const AnswerPtr operatorAnswer
        = answer(9, "Оператор", "[teleop:start][user:wave][teleop:moderating]");
    bench.service.setAnswer(operatorAnswer);
    QCOMPARE(given.size(), 1);
    const QList<Action> left = given.first()->replica()->actions();
    // Of three actions, only the non-teleop one is left on the answer passed on.
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().raw(), QStringLiteral("user:wave"));
    // The caller's answer also loses its teleop actions, because both answers share one replica.
    QCOMPARE(operatorAnswer->replica()->actions().size(), 1);
    // The source of the processed answer is kept as given.
    QCOMPARE(given.first()->source(), Answer::Source(9));
    // Both commands were carried out, in order.
    QVERIFY(bench.service.isModerating());
    QVERIFY(!bench.service.isEnabled());
}

void tst_RemoteControl::operatorCall_data()
{
    // Only a face in front with no remote speech arms the call.
    QTest::addColumn<bool>("mainFace");
    QTest::addColumn<bool>("remoteSpeech");
    QTest::addColumn<bool>("armed");
    QTest::newRow("a person in front") << true << false << true;
    QTest::newRow("nobody in front") << false << false << false;
    QTest::newRow("during remote speech") << true << true << false;
}

// "call" arms the operator call, which starts when the module's speech lets it.
void tst_RemoteControl::operatorCall()
{
    QFETCH(bool, mainFace);
    QFETCH(bool, remoteSpeech);
    QFETCH(bool, armed);

    RemoteBench bench;
    // The host reports the operator-call application as available.
    bench.host.setApplications(
        DialogueBench::applications({QStringLiteral("org.velkaron.operatorcall")}));
    if (mainFace)
        bench.module->setFaceGeneral(7);
    bench.module->setRemoteSpeech(remoteSpeech);
    bench.service.parseAction(Action(QStringLiteral("teleop:call")));
    QCOMPARE(bench.state().app_start_pending, armed);
    // The pending application is named in every row, armed or not.
    QCOMPARE(bench.state().pending_app, QStringLiteral("org.velkaron.operatorcall"));
    // The call starts nothing by itself.
    QCOMPARE(bench.count("signalStartApp"), 0);
    // Processing an empty replica is when an armed start goes out, with an empty second argument.
    bench.module->processReplica(DialogueBench::replica(QString()));
    QCOMPARE(bench.requests({"signalStartApp"}),
        armed ? QStringList {QStringLiteral("signalStartApp(org.velkaron.operatorcall, )")}
              : QStringList());
    // The call never turns a takeover on.
    QVERIFY(!bench.service.isEnabled());
}

void tst_RemoteControl::commands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("teleoperation");
    // Teleop is on before each action. "teleop:start" keeps it on, and any other teleop text turns
    // it off. The comparison is case-sensitive, so "teleop:Start" turns it off too, while a
    // non-teleop action leaves it on.
    QTest::newRow("start") << "teleop:start" << true;
    QTest::newRow("any other text") << "teleop:stop" << false;
    QTest::newRow("compared with case") << "teleop:Start" << false;
    QTest::newRow("not a teleop action") << "user:start" << true;
}

void tst_RemoteControl::commands()
{
    QFETCH(QString, action);
    QFETCH(bool, teleoperation);

    RemoteBench bench;
    bench.service.setEnabled(teleop, true);
    bench.service.parseAction(Action(action));
    QCOMPARE(bench.service.isEnabled(), teleoperation);
}

void tst_RemoteControl::withoutItsPlugin_data()
{
    // 0 never calls init, 1 deletes the plugin after init and 2 deletes the module after init.
    QTest::addColumn<int>("gone");
    QTest::newRow("before init") << 0;
    QTest::newRow("the plugin destroyed") << 1;
    QTest::newRow("the module destroyed") << 2;
}

// The service keeps its state and signals and touches nothing that is not there.
void tst_RemoteControl::withoutItsPlugin()
{
    QFETCH(int, gone);

    // A plain bench with its own service, not RemoteBench, so nothing is connected except the
    // counter below.
    DialogueBench bench;
    auto plugin = std::make_unique<PluginInterface>();
    RemoteControlService service;
    int changes = 0;
    QObject::connect(&service, qOverload<bool>(&RemoteControlService::enabledChanged),
        [&changes] { ++changes; });
    if (gone != 0)
        service.init(plugin.get(), bench.module.get());
    if (gone == 1)
        plugin.reset();
    if (gone == 2)
        bench.module.reset();

    service.setEnabled(teleop, true);
    service.parseAction(Action(QStringLiteral("teleop:call")));
    service.setEnabled(teleop, false);
    // One change for on and one for off; the call in between adds none.
    QCOMPARE(changes, 2);
    QVERIFY(!service.isEnabled());
    QCOMPARE(bench.count("signalDriveMode"), 0);
    // Where the module remains, it ends unpaused and with no application start pending.
    if (bench.module) {
        QVERIFY(!bench.module->isPromoPaused());
        QVERIFY(!bench.state().app_start_pending);
    }
}

// Generates main, which creates the application object and runs every private slot in order.
QTEST_MAIN(tst_RemoteControl)
#include "tst_remotecontrol.moc"
