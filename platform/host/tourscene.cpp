#include "tourscene.h"

#include "dialogueprint.h"
#include "greeting.h"
#include "locations.h"
#include "plugininterface.h"
#include "remotecontrolservice.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace host {

namespace {

constexpr int speechMilliseconds = 200;
constexpr int travelMilliseconds = 600;
constexpr int faceScriptMilliseconds = 400;
constexpr int scriptMilliseconds = 200;
constexpr int promoShownMilliseconds = 500;
constexpr int visitorComesAfter = 200;
// The same id goes to the stored visitor, to every face reported to the module and to
// setFaceGeneral, so the faces and the user base refer to one person.
constexpr qint64 visitorFace = 301;
// Given as the picture of the promo replica.
const QString promoPicture = QStringLiteral("welcome.png");

// The robot's own map when it has one, else the sample.
QString installMap(QTextStream &out)
{
    // The path is returned in every case, even when the copy failed, and loadMap gets it as it is.
    const QString path = Locations::path(Locations::Resources) + QStringLiteral("/map.json");
    if (QFile::exists(path)) {
        out << "  map: " << path << " (the robot's own)" << Qt::endl;
        return path;
    }
    // Files copied out of Qt resources keep their read-only permissions, so the owner is given
    // write access after the copy.
    const bool copied = QFile::copy(QStringLiteral(":/tour/map.json"), path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    out << "  map: " << path << (copied ? " (the sample)" : " (not copied)") << Qt::endl;
    return path;
}

UserData visitor()
{
    FaceInfo face;
    face.setId(visitorFace);
    face.setType(FaceInfo::GeneralBase);
    UserData person;
    person.setInfo(face);
    person.setName(QStringLiteral("Анна"));
    // A last visit 12000 seconds (200 minutes) back, so the known-visitor greeting has a nonzero
    // time since the last meeting.
    person.setLastVisit(QDateTime::currentDateTime().addSecs(-200 * 60));
    return person;
}

FaceInfoPtr faceOf(FaceInfo::Type type)
{
    auto result = face(1, visitorFace, type, Gender::Female);
    // Only a NoFace face is untracked, so the leaving visitor is first reported as an untracked
    // face before the list is emptied.
    result->setTracking(type != FaceInfo::NoFace);
    return result;
}

QString statusName(MovementStatus status)
{
    switch (status) {
    case MovementStatus::START:
        return QStringLiteral("START");
    case MovementStatus::FINISH:
        return QStringLiteral("FINISH");
    case MovementStatus::STOP:
        return QStringLiteral("STOP");
    default:
        // Any other status is printed as its integer value.
        return QString::number(int(status));
    }
}

QString onOff(bool state)
{
    return state ? QStringLiteral("true") : QStringLiteral("false");
}

// The host's part: Greeting and the remote-control service as the start-up wires them.
void wireGreeting(
    Greeting &greeting, VelkaronDialogModule &module, StandinDialogueHost &robot, QTextStream &out)
{
    QObject::connect(
        &module, &VelkaronDialogModule::involveMainUser, &greeting, &Greeting::involveUser);
    // A direct connection runs the answer base inside the emit, before Greeting goes on with its
    // next step.
    QObject::connect(&greeting, &Greeting::needReplica, &robot.answers(),
        &StandinAnswerBase::replica, Qt::DirectConnection);
    QObject::connect(
        &greeting, &Greeting::needSetAnchor, &robot.answers(), &StandinAnswerBase::setAnchor);
    // Each greeting replica is printed, then handed to the module with Greeting's terminate flag.
    QObject::connect(&greeting, &Greeting::doGreeting, &module,
        [&module, &out](const ReplicaPtr &greetingReplica, bool terminate) {
            out << "    greeting: " << quoted(greetingReplica->text()) << Qt::endl;
            module.processReplica(greetingReplica, terminate);
        });
    // Ready on the next turn of the event loop.
    QObject::connect(&greeting, &Greeting::newGreeting, &greeting, [&greeting, &out] {
        out << "    greeting: newGreeting()" << Qt::endl;
        QTimer::singleShot(0, &greeting, &Greeting::greetingNow);
    });
}

// init takes the plugin and the module; the enabled-changed signal is overloaded, hence qOverload
// to pick the bool form, which switches the module's remote speech, and the typed form, which only
// prints.
void wireRemoteControl(RemoteControlService &remote, PluginInterface &plugin,
    VelkaronDialogModule &module, QObject &context, QTextStream &out)
{
    remote.init(&plugin, &module);
    QObject::connect(&remote, qOverload<bool>(&RemoteControlService::enabledChanged), &module,
        &VelkaronDialogModule::setRemoteSpeech);
    QObject::connect(&remote,
        qOverload<RemoteControlService::Type, bool>(&RemoteControlService::enabledChanged),
        &context, [&out](RemoteControlService::Type type, bool state) {
            out << "    remote control: "
                << (type == RemoteControlService::Teleop ? "Teleop " : "RemoteSpeech ")
                << onOff(state) << Qt::endl;
        });
    // Plugin signals are tied to the context object, so these connections end when that object is
    // destroyed.
    QObject::connect(&plugin, &PluginInterface::signalHeadEnable, &context, [&out](bool state) {
        out << "    plugin: signalHeadEnable(" << onOff(state) << ')' << Qt::endl;
    });
    QObject::connect(&plugin, &PluginInterface::signalHandRandom, &context,
        [&out] { out << "    plugin: signalHandRandom()" << Qt::endl; });
}

} // namespace

bool runTourScene(PluginInterface &plugin, QTextStream &out)
{
    out << "tour:" << Qt::endl;
    const QString map = installMap(out);
    // Declared before the module, its parent, so the module is destroyed first and leaves the
    // window's children instead of being deleted a second time.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tour"));
    window.resize(800, 480);
    window.show();
    VelkaronDialogModule module(&window);
    StandinDialogueHost robot;
    answerFromRobotParameters(robot);
    robot.speech().setSpeechDuration(speechMilliseconds);
    for (const char *script : {"act_down", "face"})
        robot.scripts().setProperties(QLatin1String(script), {QStringLiteral("motion")});
    robot.navigation().loadMap(map);
    robot.navigation().setTravelTime(travelMilliseconds);
    robot.users().addUser(visitor());
    robot.answers().setReplica(Replica::GreetingKnown,
        replica(QStringLiteral(
            "{user}, рада видеть вас снова! Встреча {count}, прошлая — {last_time} назад.")));
    robot.answers().setReplica(Replica::Promo,
        replica(QStringLiteral("Загляните в наше кафе!"), QString(), Replica::Promo, promoPicture));
    robot.attach(&module);
    printEmissions(robot, out);
    // Before each script starts, its duration is set: 400 ms for "face", 200 ms for any other.
    robot.emissions().onCall(
        QStringLiteral("signalScriptStart"), [&robot](const QVariantList &name) {
            robot.scripts().setDuration(name.value(0).toString() == QLatin1String("face")
                    ? faceScriptMilliseconds
                    : scriptMilliseconds);
        });
    // Counts FINISH statuses; arrived(n) waits for at least n of them and for the robot to be
    // still.
    int arrivals = 0;
    // Printed just before the module hears of them.
    robot.navigation().calls().onCall(
        QStringLiteral("status"), [&out, &arrivals](const QVariantList &status) {
            const auto movement = MovementStatus(status.value(0).toInt());
            out << "    navigation: " << statusName(movement) << " at point "
                << status.value(1).toInt() << Qt::endl;
            if (movement == MovementStatus::FINISH)
                ++arrivals;
        });
    robot.scripts().calls().onCall(QStringLiteral("finished"), [&out](const QVariantList &name) {
        out << "    script ended: " << name.value(0).toString() << Qt::endl;
    });

    Greeting greeting;
    wireGreeting(greeting, module, robot, out);
    RemoteControlService remote;
    wireRemoteControl(remote, plugin, module, window, out);

    // Still means no speech job, the module not speaking, no script running and no drive under
    // way.
    const auto still = [&robot, &module] {
        return robot.speech().currentJob().isNull() && !module.isSpeaking()
            && !robot.scripts().isRunning() && !robot.navigation().isDriving();
    };
    // A step that does not come about in time is said; the tour goes on.
    bool toured = true;
    // Each stage's result is ANDed into toured, so one late stage makes the whole tour report
    // false.
    const auto expect = [&out, &toured](bool done, const char *what) {
        if (!done)
            out << "  (" << what << ": not in time)" << Qt::endl;
        toured = toured && done;
    };
    const auto arrived = [&](int count, const char *what) {
        expect(waitUntil([&] { return arrivals >= count && still(); }), what);
    };

    module.start();
    module.setTimeoutPromo(0);
    module.setIdMainPoint(1);
    module.setUseNavigation(true);

    out << "  the robot switches to automatic drive" << Qt::endl;
    // Automatic drive takes the robot to main point 1 set above: the first arrival.
    robot.navigation().setMode(DriveMode::AUTO);
    arrived(1, "the arrival at the main point");

    out << "  a visitor comes" << Qt::endl;
    robot.interaction().update();
    // Faces seen at the very start and gone soon after would end it as a fake appearance.
    pause(visitorComesAfter);
    // Speech starts counted before the faces appear, so the earlier arrival phrase is not taken
    // for the greeting.
    const int spokenBefore = robot.speech().calls().count(QStringLiteral("start"));
    module.setFaceGeneral(visitorFace);
    module.setFaceInfo({faceOf(FaceInfo::GeneralBase)});
    expect(waitUntil([&] {
        return robot.speech().calls().count(QStringLiteral("start")) > spokenBefore && still();
    }),
        "the greeting");
    out << "  the visitor leaves" << Qt::endl;
    // The leaving order: an untracked NoFace, then no faces at all, then the general face cleared.
    module.setFaceInfo({faceOf(FaceInfo::NoFace)});
    module.setFaceInfo({});
    module.setFaceGeneral(-2);
    robot.interaction().finish();
    expect(waitUntil(still), "the end of the interaction");

    out << "  the tour goes on to the cafe" << Qt::endl;
    // The replica's action sends the robot driving; arrived(3) below counts the first arrival plus
    // the cafe and the return.
    module.processReplica(
        replica(QStringLiteral("Продолжим экскурсию."), QStringLiteral("navigation:2")));
    expect(waitUntil([&robot] { return robot.navigation().isDriving(); }), "the drive");
    out << "  an obstacle in front" << Qt::endl;
    robot.navigation().reportObstacle();
    // The end of the obstacle's scripts ends its interaction: back to the main point after
    // the cafe.
    arrived(3, "the arrivals at the cafe and back");

    out << "  the operator takes over" << Qt::endl;
    // Takeover and hand-back are parsed one after the other; arrived(4) then needs one more
    // arrival, and the drive mode must be automatic again.
    remote.parseAction(Action(QStringLiteral("teleop:start")));
    out << "  the operator hands back" << Qt::endl;
    remote.parseAction(Action(QStringLiteral("teleop:stop")));
    arrived(4, "the drive after the hand-back");
    expect(module.driveMode() == DriveMode::AUTO, "automatic drive again");

    out << "  promotion every second, nobody around" << Qt::endl;
    bool promoShown = false;
    // Stands in for the host: it shows the promo for 500 ms, then turns the promo timeout off and
    // reports the promo finished; the window as context keeps the timer from firing after it is
    // gone.
    robot.emissions().onCall(QStringLiteral("signalPromo"), [&](const QVariantList &) {
        out << "  the host shows the promo" << Qt::endl;
        QTimer::singleShot(promoShownMilliseconds, &window, [&] {
            out << "  the host has shown it" << Qt::endl;
            module.setTimeoutPromo(0);
            module.setPromoFinished();
            promoShown = true;
        });
    });
    // A one-second promo timeout, started by the interaction that follows.
    module.setTimeoutPromo(1);
    // The end of an interaction starts the promo timer.
    robot.interaction().update();
    robot.interaction().finish();
    // Needs the host's show to have ended, at least one signalPromoStart emission and a still
    // robot.
    expect(waitUntil([&] {
        return promoShown && robot.emissions().count(QStringLiteral("signalPromoStart")) > 0
            && still();
    }),
        "the promo");

    out << "  the network is weak" << Qt::endl;
    module.speakThis(module.speechLowWiFi(), false);
    expect(waitUntil(still), "the phrase");

    out << "  stop" << Qt::endl;
    module.stop();
    robot.emissions().clearReactions();
    robot.navigation().calls().clearReactions();
    robot.scripts().calls().clearReactions();
    out << "tour " << (toured ? "done" : "not done") << Qt::endl;
    return toured;
}

} // namespace host
