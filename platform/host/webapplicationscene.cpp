/*
 * Plays robot events into a connected page through the host widget, then has the dialogue module
 * ask a question through the page's question handler and answers it with a scripted tap. The
 * page's state is read back through window.sampleApp.robot with evaluate, which runs the event
 * loop on each read. The result is true only when the answer reached the module's answers query
 * and the page lists two faces and the answer "Yes".
 */
#include "webapplicationscene.h"

#include "waiting.h"

#include <kandril/kandril.h>
#include <kandril/kandrilquestionhandler.h>
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

#include <QWebEngineView>

namespace {

// Thirty seconds for each page wait, instead of waitUntil's default ten.
constexpr int sceneTimeout = 30000;

UserData visitor()
{
    FaceInfo face;
    face.setType(FaceInfo::GeneralBase);
    face.setId(42);
    face.setAge(34);
    face.setGender(Gender::Female);
    UserData user;
    user.setInfo(face);
    user.setName(QStringLiteral("Anna"));
    user.setAcquaintanceDate(QDateTime(QDate(2024, 3, 8), QTime(11, 30)));
    return user;
}

ReplicaPtr greeting()
{
    const ReplicaPtr replica = ReplicaPtr::create();
    replica->setText(QStringLiteral("Hello, {user}! Nice to see you again."));
    replica->setActions(QStringLiteral("[script:wave]"));
    replica->setType(Replica::GreetingKnown);
    return replica;
}

// Two faces: the known one copies the visitor's info and carries a match on id 42 at 0.93; the
// page is later expected to count both.
QVector<FaceInfoPtr> faces()
{
    const FaceInfoPtr known = FaceInfoPtr::create(visitor().info());
    known->setIdTrack(3);
    known->setTracking(true);
    known->setMatches({{int(FaceInfo::GeneralBase), 42, 0.93}});
    const FaceInfoPtr stranger = FaceInfoPtr::create();
    stranger->setType(FaceInfo::UnknownFace);
    stranger->setIdTrack(4);
    stranger->setAge(25);
    return {known, stranger};
}

AnswerPtr answer()
{
    const AnswerPtr result = AnswerPtr::create();
    result->setSource(Answer::Source(1));
    result->setQuestion(QStringLiteral("where is the cafe"));
    result->setPattern(QStringLiteral("where * cafe"));
    Replica replica;
    replica.setText(QStringLiteral("The cafe is on the second floor."));
    replica.setScreenText(QStringLiteral("Cafe: 2nd floor"));
    result->setReplica(replica);
    return result;
}

} // namespace

bool host::playRobotEvents(kandril::Kandril &widget, VelkaronDialogModule &module, QTextStream &out)
{
    QWebEnginePage *page = widget.findChild<QWebEngineView *>()->page();
    // Reads window.sampleApp.robot.<what> from the page, for example "faces" for the count of
    // faces shown.
    const auto shown = [page](const char *what) {
        return evaluate(page, QStringLiteral("window.sampleApp.robot.%1").arg(QLatin1String(what)));
    };

    out << "  robot events:" << Qt::endl;
    widget.hasUser(visitor());
    widget.greeting(greeting());
    widget.robotReplicStart(QStringLiteral("Hello, Anna! Nice to see you again."));
    widget.robotReplicFinish();
    widget.faceInfo(faces());
    widget.answerResult(answer());

    // What the dialogue module takes as the visitor's words.
    QStringList heard;
    // No context object is given and the lambda holds the local list, so the connection is kept to
    // be cut before the list goes out of scope.
    const QMetaObject::Connection listening
        = QObject::connect(&module, &VelkaronDialogModule::signalAnswersQuery,
            [&heard](const Question &question) { heard << question.question(); });
    module.start();
    module.setInteraction(true);
    auto *questions = widget.findChild<kandril::KandrilQuestionHandler *>();
    out << "  question: through the page question handler" << Qt::endl;
    questions->setQuestion(QStringLiteral("Did you find what you were looking for?"),
        {QStringLiteral("Yes"), QStringLiteral("No")}, false);
    // Taps only once the page shows both answer buttons.
    const bool asked
        = waitUntil([&] { return shown("questionButtons").toInt() == 2; }, sceneTimeout);
    if (asked) {
        out << "  tap on the page: \"Yes\"" << Qt::endl;
        evaluate(page, QStringLiteral("window.sampleApp.robot.tap('Yes')"));
    }
    // When the question never showed, the wait for the answer is skipped and false is kept.
    const bool answered = asked && waitUntil([&] { return !heard.isEmpty(); }, sceneTimeout);
    QObject::disconnect(listening);
    for (const QString &words : qAsConst(heard))
        out << "  dialogue module heard: \"" << words << '"' << Qt::endl;
    module.setInteraction(false);
    module.stop();

    const bool listed = waitUntil(
        [&] { return shown("faces").toInt() == 2 && shown("answered").toString() == "Yes"; },
        sceneTimeout);
    // Read first: reading runs the event loop, where other lines may be printed.
    QStringList view;
    // All seven values are read before the line is printed, in the order the line uses them.
    for (const char *what :
        {"visitor", "replica", "greeting", "answer", "faces", "question", "answered"})
        view << shown(what).toString();
    out << "  page shows: visitor " << view.at(0) << "; replica " << view.at(1) << "; greeting "
        << view.at(2) << "; answer " << view.at(3) << "; " << view.at(4) << " faces; question "
        << view.at(5) << ", answered " << view.at(6) << Qt::endl;
    return answered && listed;
}
