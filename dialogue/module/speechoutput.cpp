// Replica processing and speech output.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/databasedefaults.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace {

const QString userMacro = QStringLiteral("{user}");
const QString repeatMacro = QStringLiteral("{repeat}");
const QString faceRecognizeApp = QStringLiteral("org.velkaron.facerecognize");
constexpr int speakingLedDelay = 1000;

} // namespace

ReplicaPtr VelkaronDialogModulePrivate::repeated(const ReplicaPtr &replica) const
{
    if (current_replica && replica->text().contains(repeatMacro))
        return current_replica;
    return replica;
}

void VelkaronDialogModulePrivate::promoSpoken()
{
    const QUuid spoken = std::exchange(promo_speech_uuid, QUuid());
    if (promo_enabled && !promo_media_showing && !in_interaction && !stopped) {
        qDebug() << "stop promo" << spoken;
        startTimer(promo_text_timer, promo_timeout);
    }
}

void VelkaronDialogModulePrivate::speakReplica(const ReplicaPtr &replica, bool terminate)
{
    Q_Q(VelkaronDialogModule);
    // Russian texts too: a word character is a Unicode one.
    static const QRegularExpression wordCharacter(
        QStringLiteral("\\w"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression leadingSeparators(QStringLiteral("^[, ]+"));
    static const QRegularExpression trailingSeparators(QStringLiteral("[, ]+$"));

    current_replica = replica;
    qInfo() << "processReplica:" << *replica;

    // The macros are looked for in the replica's own text only: a visitor's name that looks
    // like one stays text.
    QString text = replica->text().trimmed();
    if (!text.isEmpty()) {
        // Without a replacer the name could not be put in: the text is spoken as written.
        if (name_counter == 0 && text.contains(wordCharacter)
            && !text.contains(userMacro, Qt::CaseInsensitive) && macros_replacer)
            text.prepend(userMacro + QStringLiteral(", "));
        if (++name_counter >= name_sayed_freq)
            name_counter = 0;
        if (macros_replacer)
            text = macros_replacer->replace(text);
        else
            qWarning() << "processReplica: no macros replacer; the text is spoken as written";
        text = velkaron::removeHtmlTags(text);
    }

    anchor = replica->anchor();

    const QList<Action> replicaActions = replica->actions();
    for (const Action &action : replicaActions) {
        if (action.type() == Action::UserAction)
            emit q->signalUserAction(action);
        else if (action.type() == Action::TeleopAction)
            emit q->signalTeleopAction(action);
    }
    // Only the first action is carried out; a queued script that waits keeps the robot's
    // single script slot from the replica's script.
    const Action first = replicaActions.value(0);
    const bool scriptSlotTaken = actions_running && !actions.isEmpty()
        && actions.first().type() == Action::ScriptAction && first.type() == Action::ScriptAction;
    if (!scriptSlotTaken) {
        const QPointer<VelkaronDialogModule> self(q);
        const int stops = stop_generation;
        const int aborts = replica_aborts;
        q->checkAction(first, text, false);
        if (!self || stop_generation != stops || replica_aborts != aborts)
            return;
    }

    q->checkUrl(replica->url());
    emit q->signalEyes(replica->animation() == Animation::NoAnimation ? Animation::ReplicaDefault
                                                                      : replica->animation());
    emit q->signalLed(led_heard);
    listening_led_shown = false;

    text.remove(leadingSeparators);
    text.remove(trailingSeparators);
    // A replica spoken while a continue word is awaited (the sorry replica) is not saved.
    q->speakThis(text, terminate, continue_word_wait, replica->id(), replica->type());
    {
        const QPointer<VelkaronDialogModule> self(q);
        settleSpeechWait(false, text);
        if (!self)
            return;
    }

    // Nothing is spoken, so no end of speech would start it.
    if (text.isEmpty() && app_start_pending) {
        app_start_pending = false;
        emit q->signalStartApp(pending_app, pending_app_args);
    }
    qInfo() << "processReplica end";
}

void VelkaronDialogModule::processReplica(ReplicaPtr replica, bool terminate)
{
    Q_D(VelkaronDialogModule);
    if (!replica)
        return;
    d->replica_queue.append(d->repeated(replica));
    // A replica processed further up the stack takes the queued ones after it.
    if (d->replica_busy)
        return;
    d->replica_busy = true;

    const QPointer<VelkaronDialogModule> self(this);
    const int stops = d->stop_generation;
    // In arrival order; every queued replica is spoken without cutting the one before.
    bool cut = terminate;
    while (!d->replica_queue.isEmpty()) {
        // It stays at the front while processed: nested calls only append.
        const ReplicaPtr next = d->replica_queue.first();
        d->speakReplica(next, cut);
        if (!self)
            return;
        // stop() emptied the queue and left it to replicas that come later.
        if (d->stop_generation != stops)
            return;
        d->replica_queue.removeFirst();
        cut = false;
    }
    d->replica_busy = false;
}

void VelkaronDialogModule::speakThis(
    QString to_speak, bool terminated, bool ignore_saving, ID uuid, Replica::Type type)
{
    Q_D(VelkaronDialogModule);
    if (to_speak.isEmpty())
        return;
    d->markPresentUsersNotSpokenTo();
    const QUuid started = signalTTSStart(to_speak, terminated, true, uuid, type, ignore_saving);
    // A speech service may report the job's end inside its start call: an id kept then would
    // outlive its speech, and the end of later speech would not count.
    const bool over = !started.isNull() && started == d->last_ended_speech;
    d->speech_uuid = over ? QUuid() : started;
    velkaron::addLog(QStringLiteral(">>> speakThis: uuid '%1' to_speak '%2' ignore_saving = '%3'")
                         .arg(started.toString(), to_speak,
                             ignore_saving ? QStringLiteral("Y") : QStringLiteral("N")));
    if (type == Replica::Promo) {
        qDebug() << "start promo" << started;
        if (over)
            d->promoSpoken();
        else
            d->promo_speech_uuid = started;
    }
}

void VelkaronDialogModule::setTTSProcess(const bool &state, const QUuid &uuid)
{
    Q_D(VelkaronDialogModule);
    velkaron::addLog(
        QStringLiteral("ttsProcess value:%1 uuid:%2").arg(state ? 1 : 0).arg(uuid.toString()));
    d->last_tts_uuid = uuid;
    if (!d->can_cancel_speech && !state) {
        velkaron::addLog(QStringLiteral("can_cancel_speech"));
        d->can_cancel_speech = true;
    }

    if (state) {
        d->speaking = true;
        if (d->speech_uuid.isNull())
            d->speech_uuid = uuid;
        d->reset_anchor_timer->stop();
        if (d->isRecognised(d->main_user.info().type()))
            emit signalHandRandom();
        if (d->in_interaction) {
            velkaron::addLog(QStringLiteral("start timer updateInteractions"));
            d->update_interaction_timer->start(
                VelkaronDialogModulePrivate::InteractionUpdateInterval);
        }
        d->pub_led_timer->start(speakingLedDelay);
        return;
    }

    const bool headIsText = !d->actions.isEmpty()
        && d->actions.first().type() == Action::ReplicaAction
        && d->actions.first().data().value(QStringLiteral("type")).toString()
            == QLatin1String("text");
    qDebug() << "setTTSProcess" << d->actions_running << d->actions.size()
             << (!d->actions.isEmpty() && d->actions.first().type() == Action::ReplicaAction)
             << headIsText << uuid.toString()
             << (d->head_wait ? d->head_wait->speech.toString() : QString());
    if (!uuid.isNull())
        d->last_ended_speech = uuid;

    if (uuid == d->speech_uuid || d->speech_uuid.isNull()) {
        d->speaking = false;
        d->speech_uuid = QUuid();
        if (d->anchor != DatabaseDefaults::defaultAnchor())
            d->startTimer(d->reset_anchor_timer, d->reset_anchor_timeout);
        d->applyBatteryState();
        if (d->app_start_pending) {
            d->app_start_pending = false;
            if (d->pending_app == faceRecognizeApp && !d->main_face_set) {
                emit signalFaceTrackingAuto(true);
                qDebug() << "Sorry, general not setted for facerecognize";
                speakThis(tr("Извините, я не могу вас идентифицировать"), false, false,
                    ID(0, QUuid()), Replica::DefaultType);
            } else {
                emit signalStartApp(d->pending_app, d->pending_app_args);
            }
        }
    }

    const QPointer<VelkaronDialogModule> self(this);
    d->endWaits(ActionWait::SpeechEnd, uuid);
    if (!self)
        return;

    d->is_wait_answer = false;

    // Whatever else holds: a promo id left behind would make later speech count as promo.
    if (!uuid.isNull() && uuid == d->promo_speech_uuid)
        d->promoSpoken();

    if (d->in_interaction) {
        d->update_interaction_timer->stop();
        velkaron::addLog(QStringLiteral("stop timer updateInteractions"));
        emit signalLed(d->led_idle);
        d->listening_led_shown = false;
        emit updateInteractions();
    }
    emit signalLed(d->led_idle);
    d->markPresentUsersNotSpokenTo();

    if (!d->in_interaction && d->finish_interaction_pending)
        setInteraction(false);
}

void VelkaronDialogModule::timerUpdateInteraction()
{
    velkaron::addLog(QStringLiteral("timerUpdateInteraction"));
    emit updateInteractions();
}

void VelkaronDialogModule::timerPubLed()
{
    Q_D(VelkaronDialogModule);
    velkaron::addLog(QStringLiteral("pubLed (start speaking)"));
    d->pub_led_timer->stop();
    emit signalLed(d->led_speaking);
}

void VelkaronDialogModule::slotResetAnchor()
{
    Q_D(VelkaronDialogModule);
    d->anchor = d->default_anchor;
    emit signalAnswersReset();
}
