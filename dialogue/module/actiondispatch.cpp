// One action of a replica or of the action queue, and the applications actions start.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/databasedefaults.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// The number of talking-gesture scripts, named talk1 to talk15.
constexpr int talkingGestures = 15;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

// Runs one action. text is in-out: some branches replace it with words to speak. queueHead is
// passed on to every wait begun here.
void VelkaronDialogModule::checkAction(const Action &action, QString &text, bool queueHead)
{
    Q_D(VelkaronDialogModule);
    const QVariantMap data = action.data();
    // An invalid action is handled like one with no actions, so it may start a gesture.
    const Action::Type type = action.isValid() ? action.type() : Action::NoAction;
    switch (type) {
    case Action::NoAction:
        // A replica without actions gets a talking gesture, unless the robot drives on.
        if (d->drive_paused || d->drive_mode == DriveMode::MANUAL) {
            QString gestureText;
            // bounded(15) yields 0 to 14, so the script is talk1 to talk15; its text goes to a
            // throwaway string, so the caller's text is kept.
            startActionScript(QStringLiteral("talk%1").arg(
                                  QRandomGenerator::global()->bounded(talkingGestures) + 1),
                gestureText);
        }
        break;
    case Action::NavigationAction:
        // A missing id is passed on as "-1".
        d->navigateTo(data.value(key("id"), QStringLiteral("-1")).toString(), text, queueHead);
        break;
    case Action::MuteAction:
        // A missing duration gives 0.
        startActionMicMute(data.value(key("duration"), 0U).toUInt());
        break;
    case Action::PlayAction:
        startActionPlayAudio(
            data.value(key("filename")).toString(), data.value(key("detach"), false).toBool());
        break;
    case Action::QuestionAction: {
        const QStringList answers = data.value(key("answers")).toStringList();
        // Without a question handler the question is dropped. Otherwise the handler gets the
        // question with a question mark appended, and a multi-answer flag when the answers include
        // "few".
        if (QuestionHandler *handler = d->question_handler)
            handler->setQuestion(data.value(key("question")).toString() + QLatin1Char('?'), answers,
                answers.contains(QStringLiteral("few")));
        break;
    }
    case Action::ScriptAction:
        runScriptAction(data, text, queueHead);
        break;
    case Action::BrowserAction:
        startActionApp(
            QStringLiteral("org.velkaron.browser"), data.value(key("args")).toStringList(), text);
        break;
    case Action::AppAction:
        startActionApp(
            data.value(key("name")).toString(), data.value(key("args")).toStringList(), text);
        break;
    case Action::AnswersCaseAction: {
        const QString caseType = data.value(key("type")).toString();
        if (caseType == QLatin1String("reset")) {
            emit signalAnswersCaseReset();
        } else if (caseType == QLatin1String("set")) {
            const QStringList args = data.value(key("args")).toStringList();
            // "replace" wins when both words appear, and with neither word the mode is also
            // replace, so only "extend" on its own selects extend.
            const CaseType mode = args.contains(QStringLiteral("replace")) ? CaseType::REPLACE
                : args.contains(QStringLiteral("extend"))                  ? CaseType::EXTEND
                                                                           : CaseType::REPLACE;
            // The case name is emitted before its mode; a type other than reset or set does
            // nothing.
            emit signalAnswersCase(data.value(key("name")).toString());
            emit signalAnswersCaseType(mode);
        }
        break;
    }
    case Action::ReplicaAction:
        runReplicaAction(data, text, queueHead);
        break;
    case Action::InteractionAction:
        // Only an args list containing "stop" ends interactions; anything else leaves them
        // running.
        if (data.value(key("args")).toStringList().contains(QStringLiteral("stop"))) {
            d->update_interaction_timer->stop();
            d->script_started_in_interaction = false;
            emit finishInteractions();
        }
        break;
    case Action::SleepAction:
        // The time is read as a double; a missing value gives 0.
        d->startTimer(d->action_sleep_timer, data.value(key("time")).toDouble());
        d->beginWait(queueHead, ActionWait {ActionWait::SleepEnd, QUuid()});
        break;
    case Action::UserLockAction: {
        const bool locked = data.value(key("state")).toBool();
        velkaron::addLog(QStringLiteral("General is %1 by Action.")
                             .arg(locked ? QStringLiteral("locked") : QStringLiteral("unlocked")));
        // Tracking goes automatic exactly when the general is unlocked, and unlocking also stops
        // the pending unlock timer.
        emit signalFaceTrackingAuto(!locked);
        d->general_lock = locked;
        if (!locked)
            d->unlock_general_timer->stop();
        break;
    }
    default:
        // Teleop and user actions are announced by the callers; interviews are the host's.
        break;
    }
}

void VelkaronDialogModule::runScriptAction(const QVariantMap &data, QString &text, bool queueHead)
{
    Q_D(VelkaronDialogModule);
    // A script action without a name cancels the running script instead of starting one.
    if (!data.contains(key("name"))) {
        d->cancelRunningScript();
        return;
    }
    // While the robot drives on its own, named scripts are ignored and no wait begins.
    if (!d->drive_paused && d->drive_mode != DriveMode::MANUAL)
        return;
    qDebug() << "d->list_actions.size()" << d->actions.size() << d->script_running;
    // startActionScript can lead to this module being destroyed. The guarded pointer then becomes
    // null, and each check below returns before d is touched.
    const QPointer<VelkaronDialogModule> self(this);
    // The queue's script goes before a running one.
    if (!d->actions.isEmpty() && d->actions.first().type() == Action::ScriptAction
        && d->script_running) {
        startActionScript(QString(), text);
        if (!self)
            return;
    }
    const bool started = startActionScript(data.value(key("name")).toString(), text);
    if (!self)
        return;
    if (started) {
        d->beginWait(queueHead, ActionWait {ActionWait::ScriptEnd, QUuid()});
    } else if (queueHead) {
        // Tried again while it stays the head; meanwhile the queue waits, its caller not.
        d->beginWait(true, ActionWait {ActionWait::ScriptStart, QUuid()});
        d->script_retry_timer->start();
    }
}

void VelkaronDialogModule::runReplicaAction(const QVariantMap &data, QString &text, bool queueHead)
{
    Q_D(VelkaronDialogModule);
    const QString kind = data.value(key("type")).toString();
    // A text replica replaces the caller's text; an empty text starts no speech wait.
    if (kind == QLatin1String("text")) {
        text = data.value(key("text")).toString();
        // Entered once the text is asked to be spoken.
        if (!text.isEmpty())
            d->beginWait(queueHead, ActionWait {ActionWait::SpeechEnd, QUuid()});
        return;
    }

    Replica::Type replicaType;
    if (kind == QLatin1String("greeting")) {
        const FaceInfo::Type face = d->main_user.info().type();
        // Without a main face no greeting is requested and text stays as it was.
        if (face == FaceInfo::NoFace)
            return;
        replicaType
            = face == FaceInfo::GeneralBase ? Replica::GreetingKnown : Replica::GreetingOther;
    } else if (kind == QLatin1String("promo")) {
        replicaType = Replica::Promo;
    } else if (kind == QLatin1String("additional")) {
        replicaType = Replica::Additional;
    } else if (kind == QLatin1String("interview")) {
        replicaType = Replica::Interview;
    } else {
        // An unknown type leaves text unchanged.
        return;
    }
    // Cleared before the request, so the caller has nothing to speak even when no replica comes
    // back; a replica that does come is spoken through processReplica.
    text.clear();
    const ReplicaPtr replica = signalGetReplica(replicaType,
        QVariant::fromValue(DatabaseDefaults::defaultCategory()), true, true, d->main_user.info());
    if (!replica)
        return;
    // The anchor is emitted before the replica is processed.
    emit signalAnswersAnchor(replica->anchor());
    processReplica(replica, false);
}

void VelkaronDialogModule::startActionApp(
    const QString &name, const QStringList &args, QString &text)
{
    Q_D(VelkaronDialogModule);
    // The app is recorded as pending with its arguments. Only the checks below cancel it, and text
    // is changed only when an apology is due.
    d->app_start_pending = true;
    d->pending_app = name;
    d->pending_app_args = args;
    const QString faceId = QString::number(d->main_face_id);
    const QString apology = tr("Извините, я не могу вас идентифицировать");

    if (name == QLatin1String("org.velkaron.facerecognize")) {
        if (!d->main_face_set) {
            d->app_start_pending = false;
            qDebug() << "Sorry, general not setted for facerecognize";
            text = apology;
            return;
        }
        emit signalFaceTrackingAuto(false);
        qDebug() << "startActionApp signalFaceTrackingAuto(false)";
        // With no args the default fields are requested, and the face id always goes last; for
        // example, face 42 gives name, age, gender, 42.
        if (d->pending_app_args.isEmpty())
            d->pending_app_args = QStringList {
                QStringLiteral("name"), QStringLiteral("age"), QStringLiteral("gender")};
        d->pending_app_args.append(faceId);
    } else if (name == QLatin1String("org.velkaron.acquaintance")) {
        // Explicit args are passed unchanged; otherwise the last answer's question, if there is
        // one, and the face id are appended.
        if (args.isEmpty()) {
            if (d->last_answer)
                d->pending_app_args.append(d->last_answer->question());
            d->pending_app_args.append(faceId);
        }
    } else if (name == QLatin1String("org.velkaron.loyalty")) {
        if (!d->main_face_set) {
            d->app_start_pending = false;
            text = apology;
            return;
        }
        // Loyalty always gets only the face id, whatever args were given.
        d->pending_app_args = QStringList {faceId};
    } else if (name == QLatin1String("org.velkaron.operatorcall")) {
        // An operator call is not started without a main face or while speech is remote, and no
        // apology is given.
        if (!d->main_face_set || d->remote_speech)
            d->app_start_pending = false;
    }
}
