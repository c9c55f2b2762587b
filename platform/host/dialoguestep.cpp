#include "dialoguestep.h"

#include "dialog.h"
#include "dialogquestionhandler.h"
#include "dialogueprint.h"
#include "locations.h"
#include "standindialoguehost.h"
#include "velkarondialogmodule.h"

#include <QPushButton>
#include <QWidget>

namespace host {

namespace {

constexpr int speechMilliseconds = 200;

// Each key is listed once, in the order it was first read. The value comes from the stored
// parameters when present, else from the second argument of the read. A string list is joined with
// slashes, so a stored key k holding a and b prints "k = a/b (robot database)".
void printSettings(
    StandinDialogueHost &dialogueHost, const QMap<QString, QVariant> &stored, QTextStream &out)
{
    QStringList read;
    QStringList texts;
    for (const QVariantList &arguments :
        dialogueHost.emissions().every(QStringLiteral("signalSysParameter"))) {
        const QString key = arguments.value(0).toString();
        if (read.contains(key))
            continue;
        read << key;
        const bool fromDatabase = stored.contains(key);
        const QVariant value = fromDatabase ? stored.value(key) : arguments.value(1);
        texts << QStringLiteral("%1 = %2 (%3)")
                     .arg(key,
                         value.userType() == QMetaType::QStringList
                             ? value.toStringList().join(QLatin1Char('/'))
                             : value.toString(),
                         fromDatabase ? QStringLiteral("robot database")
                                      : QStringLiteral("default"));
    }
    out << "  settings read: " << texts.join(QStringLiteral(", ")) << Qt::endl;
}

} // namespace

bool runDialogueStep(
    QTextStream &out, const std::function<bool(VelkaronDialogModule &module)> &next)
{
    out << "dialogue module:" << Qt::endl;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Dialogue"));
    window.resize(800, 480);
    window.show();
    VelkaronDialogModule module(&window);
    StandinDialogueHost dialogueHost;
    const QMap<QString, QVariant> stored = answerFromRobotParameters(dialogueHost);
    dialogueHost.speech().setSpeechDuration(speechMilliseconds);
    dialogueHost.answers().addRule(QStringLiteral("\\bhello\\b"),
        QStringLiteral("Hello! I am Velka, the guide. How can I help you?"), Answer::Source(1));
    dialogueHost.answers().addRule(QStringLiteral("^yes$"),
        QStringLiteral("Glad to hear it. Enjoy your visit!"), Answer::Source(1));
    dialogueHost.attach(&module);
    printEmissions(dialogueHost, out);
    dialogueHost.answers().calls().onCall(
        QStringLiteral("answer"), [&out](const QVariantList &answer) {
            out << "    answer: " << quoted(answer.value(0).toString()) << " (source "
                << answer.value(1).toInt() << ')' << Qt::endl;
        });
    QObject::connect(&dialogueHost.speech(),
        qOverload<const QUuid &, const bool &>(&ITTSService::process), &window,
        [&out](const QUuid &, const bool &started) {
            out << "    speaking " << (started ? "started" : "ended") << Qt::endl;
        });
    // Counts speech starts since the host was made, so 1 means the answer to the greeting was
    // spoken and 2 the answer after the tap. Testing at least rather than exactly lets extra
    // speech through.
    const auto spokenAndSilent = [&](int jobs) {
        return [&dialogueHost, &module, jobs] {
            return dialogueHost.speech().calls().count(QStringLiteral("start")) >= jobs
                && dialogueHost.speech().currentJob().isNull() && !module.isSpeaking();
        };
    };

    out << "  start" << Qt::endl;
    module.start();

    out << "  interaction" << Qt::endl;
    module.setInteraction(true);
    const QUuid utterance = QUuid::createUuid();
    out << "    heard (partial): \"hello\"" << Qt::endl;
    // The partial and the final result share one utterance id, so both belong to the same spoken
    // phrase.
    module.setVariant(utterance, QStringLiteral("hello"), false, 0.0);
    out << "    heard: \"hello robot\"" << Qt::endl;
    module.slotASRResult(utterance, QStringLiteral("hello robot"));
    bool exchanged = waitUntil(spokenAndSilent(1));

    // The handler and the dialog are looked up among the window's children. Without them no
    // question can be asked, so the step fails here.
    auto *handler = window.findChild<DialogQuestionHandler *>();
    auto *dialog = window.findChild<Dialog *>();
    if (!handler || !dialog) {
        qCritical() << "the dialogue module made no question handler with a dialog";
        return false;
    }
    handler->setQuestion(QStringLiteral("Did you find what you were looking for?"),
        {QStringLiteral("Yes"), QStringLiteral("No")}, false);
    waitUntil([dialog] { return dialog->isVisible(); });
    const QString picture
        = Locations::path(Locations::Home) + QStringLiteral("/dialogue-question.png");
    // saved is part of the result, so a picture that fails to save fails the step.
    const bool saved = dialog->grab().save(picture, "PNG");
    out << "  question on screen: " << (saved ? picture : QStringLiteral("(not saved)"))
        << Qt::endl;
    QPushButton *yes = answerButton(*dialog, QStringLiteral("Yes"));
    if (yes) {
        out << "    tapped: \"Yes\"" << Qt::endl;
        yes->click();
        // Combined with the earlier result, so either exchange timing out fails the step.
        exchanged = waitUntil(spokenAndSilent(2)) && exchanged;
    }

    module.setInteraction(false);
    out << "  stop" << Qt::endl;
    module.stop();
    // Printed after stop, so the record holds every settings read of the whole run.
    printSettings(dialogueHost, stored, out);
    dialogueHost.emissions().clearReactions();
    dialogueHost.answers().calls().clearReactions();
    // The && chain short-circuits: next runs only when the exchange, the picture and the tapped
    // button all succeeded, and it receives the module already stopped.
    return exchanged && saved && yes && (!next || next(module));
}

} // namespace host
