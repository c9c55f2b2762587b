#include "dialoguescene.h"

#include "dialog.h"
#include "dialogueprint.h"
#include "locations.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"

#include <QPushButton>
#include <QWidget>

namespace host {

namespace {

// Short simulated durations keep each wait brief: speech lasts 300 ms, the greeting script 500 ms
// and any other script 200 ms.
constexpr int speechMilliseconds = 300;
constexpr int greetingScriptMilliseconds = 500;
constexpr int actuatorMilliseconds = 200;
// knownFace is the id given to the visitor stored in the users database; in this scene no stored
// visitor has newFace.
constexpr int visitorsComeAfter = 200;
constexpr qint64 knownFace = 101;
constexpr qint64 newFace = 202;

UserData knownVisitor()
{
    UserData visitor;
    // The stored record carries the same id, 101, as the face that later comes into view as track
    // 1; its own track is -1.
    visitor.setInfo(*face(-1, knownFace, FaceInfo::GeneralBase, Gender::Female));
    visitor.setName(QStringLiteral("Анна"));
    return visitor;
}

// Returns the first visible Dialog under the window, or null while none is shown.
Dialog *shownDialog(QWidget &window)
{
    for (Dialog *dialog : window.findChildren<Dialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

bool runDialogueScene(QTextStream &out)
{
    out << "dialogue scene:" << Qt::endl;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Dialogue scene"));
    window.resize(800, 480);
    window.show();
    VelkaronDialogModule module(&window);
    StandinDialogueHost robot;
    answerFromRobotParameters(robot);
    robot.speech().setSpeechDuration(speechMilliseconds);
    robot.scripts().setProperties(QStringLiteral("greet"), {QStringLiteral("hand")});
    robot.scripts().setProperties(QStringLiteral("act_down"), {QStringLiteral("actuator")});
    robot.users().addUser(knownVisitor());
    robot.answers().addRule(QStringLiteral("^да$"),
        QStringLiteral("Отлично! Пойдёмте, я покажу дорогу."), Answer::Source(1));
    robot.attach(&module);
    printEmissions(robot, out);
    QObject::connect(&robot.speech(), qOverload<const QUuid &, const bool &>(&ITTSService::process),
        &window, [&out](const QUuid &, const bool &started) {
            out << "    speaking " << (started ? "started" : "ended") << Qt::endl;
        });
    QObject::connect(&robot.scripts(), &StandinScriptRunner::finished, &window,
        [&out](const QString &name) { out << "    script ended: " << name << Qt::endl; });
    robot.users().calls().onCall(QStringLiteral("addUser"),
        [&out](const QVariantList &) { out << "    users database: a new visitor" << Qt::endl; });
    robot.users().calls().onCall(QStringLiteral("updateUser"),
        [&out](const QVariantList &) { out << "    users database: a last visit" << Qt::endl; });
    const auto silent = [&robot, &module] {
        return robot.speech().currentJob().isNull() && !module.isSpeaking()
            && !robot.scripts().isRunning();
    };

    module.start();
    // The greeting's script, each its own time.
    robot.emissions().onCall(
        QStringLiteral("signalScriptStart"), [&robot](const QVariantList &name) {
            // The duration is chosen per script at its start, so greet runs 500 ms, and act_down
            // or any other script runs 200 ms.
            robot.scripts().setDuration(name.value(0).toString() == QLatin1String("greet")
                    ? greetingScriptMilliseconds
                    : actuatorMilliseconds);
        });

    out << "  an interaction starts" << Qt::endl;
    robot.interaction().update();
    // Faces seen at the very start and gone soon after would end it as a fake appearance.
    pause(visitorsComeAfter);

    out << "  a known and a new visitor come into view" << Qt::endl;
    module.setFaceGeneral(knownFace);
    module.setFaceInfo({face(1, knownFace, FaceInfo::GeneralBase, Gender::Female),
        face(2, newFace, FaceInfo::TemporaryBase, Gender::Male)});

    out << "  the robot greets them" << Qt::endl;
    module.processReplica(
        replica(QStringLiteral("{user}, здравствуйте!"), QStringLiteral("script:greet")));
    // played collects the result of each wait. One wait timing out makes the scene fail, but the
    // scene still runs to its end.
    bool played = waitUntil(silent);

    out << "  it asks on screen" << Qt::endl;
    module.processReplica(replica(
        QStringLiteral("Чем могу помочь?"), QStringLiteral("question:Показать вам дорогу?Да|Нет")));
    Dialog *dialog = nullptr;
    // The assignment inside the condition keeps the dialog found on the last check, which stays
    // null if no dialog ever showed.
    waitUntil([&] { return (dialog = shownDialog(window)) != nullptr; });
    QString picture;
    if (dialog) {
        picture = Locations::path(Locations::Home) + QStringLiteral("/dialogue-scene-question.png");
        // A failed save clears the path, which both prints "(not saved)" and makes the scene
        // return false.
        if (!dialog->grab().save(picture, "PNG"))
            picture.clear();
    }
    out << "  question on screen: " << (picture.isEmpty() ? QStringLiteral("(not saved)") : picture)
        << Qt::endl;
    QPushButton *yes = dialog ? answerButton(*dialog, QStringLiteral("Да")) : nullptr;
    if (yes) {
        out << QStringLiteral("    tapped: \"Да\"") << Qt::endl;
        // The number of speech starts is taken before the tap. The wait then needs a new start
        // after the tap, so the greeting's earlier speech cannot satisfy it.
        const int spoken = robot.speech().calls().count(QStringLiteral("start"));
        yes->click();
        played = waitUntil([&] {
            return robot.speech().calls().count(QStringLiteral("start")) > spoken && silent();
        }) && played;
    }

    out << "  the faces leave" << Qt::endl;
    // The faces are first reported with type NoFace, then the list is emptied and the general face
    // set to -2, in that order.
    module.setFaceInfo({face(1, knownFace, FaceInfo::NoFace, Gender::Female),
        face(2, newFace, FaceInfo::NoFace, Gender::Male)});
    module.setFaceInfo({});
    module.setFaceGeneral(-2);

    out << "  the interaction ends" << Qt::endl;
    robot.interaction().finish();
    played = waitUntil(silent) && played;

    out << "  stop" << Qt::endl;
    module.stop();
    robot.emissions().clearReactions();
    robot.users().calls().clearReactions();
    // yes is null when no dialog or no matching button appeared, which fails the scene even if
    // every wait succeeded.
    return played && yes && !picture.isEmpty()
        && robot.interaction().state() == IInteractionService::State::NonInteraction;
}

} // namespace host
