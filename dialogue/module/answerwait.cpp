// Speech intake and the wait for an answer: partial and final recognition results, the
// visitor talking over the robot, and the answer-wait machine.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/databasedefaults.h>
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/locations.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

namespace {

// Passed to the answer base's comparison to tell whether the visitor wants the robot to go on.
const char continuePattern[]
    = "* {ничег~/продолж~/молч~/важно/неважно/забей/смея~/откры~/проехали/дальше/норм~/ничё/"
      "nothing/forget/silen~/go on/go ahead/keep/what/whatever/contin~/not important/fine/"
      "speak/anyway/never mind/strike that/take it easy/the hell with it/proceed/carry on/"
      "stay on/take up/take up the tale/carry through/follow up} *";

// Milliseconds the sorry replica is delayed by, given to speak_sorry_timer.
constexpr int sorryDelay = 100;

// Builds a log suffix from the two flags that make intake ignore recognition; for example, only
// being in interaction gives " In interaction.", and neither flag gives an empty string.
QString intakeState(const VelkaronDialogModulePrivate &d)
{
    QString state;
    if (d.in_interaction)
        state += QStringLiteral(" In interaction.");
    if (d.script_with_audio)
        state += QStringLiteral(" Script with audio.");
    return state;
}

} // namespace

// Handles a partial recognition result: it tells the answer-wait machine the visitor is talking,
// stops the timers that react to silence, then looks for a continue word and, while speech cut by
// voice awaits words, for an interrupt word.
void VelkaronDialogModule::setVariant(
    const QUuid &uuid, const QString &text, const bool &, const double &)
{
    Q_D(VelkaronDialogModule);
    const QString heard = velkaron::escapedForLog(text);
    qDebug().noquote() << QStringLiteral(">>> ASR variant '%1';").arg(heard) + intakeState(*d);
    if (!d->in_interaction || d->script_with_audio)
        return;

    // WF_VARIANT marks the visitor as talking, so a held answer is not spoken over them.
    processWaitFinal(WF_VARIANT);
    d->reset_anchor_timer->stop();
    d->asr_check_timer->stop();
    d->asr_interrupt_timer->stop();

    // Set when the sorry replica is spoken after a cut; a continue word resumes the cut speech,
    // and ignore_asr_result drops the final result carrying these words.
    if (d->continue_word_wait) {
        qDebug().noquote() << "continue speech" << velkaron::debugFormForLog(text);
        if (!d->continue_patterns.firstMatch(text).isNull()) {
            velkaron::addLog(
                QStringLiteral("Continue speaking last sentence by continue word: %1").arg(text));
            d->continue_word_wait = false;
            d->ignore_asr_result = true;
            emit signalTTSContinue();
            return;
        }
    }

    // The interrupt check only runs in the window stopSpeaking opens, and only if interrupting by
    // recognition is enabled.
    if (!d->vad_interrupt_pending || !d->interrupt_tts_by_asr)
        return;
    // A null id is never the previous result's.
    if (!uuid.isNull() && uuid == d->last_asr_uuid)
        return;
    // No interrupt while a continue reply is awaited or the question handler is working.
    QuestionHandler *handler = d->question_handler;
    if (d->continue_reply_wait || (handler && handler->inWork()))
        return;

    qDebug().noquote() << "interrupt speech" << velkaron::debugFormForLog(text);
    // An interrupt word confirms the cut: the final result is dropped and the window closes. Other
    // words set interrupt_mode, which in WF_ANSWER turns a low-priority answer into the sorry
    // replica.
    if (!d->interrupt_patterns.firstMatch(text).isNull()) {
        velkaron::addLog(QStringLiteral("Stop speaking by interrupt word: %1").arg(text));
        d->ignore_asr_result = true;
        d->vad_interrupt_pending = false;
        d->interrupt_mode = false;
    } else {
        d->interrupt_mode = true;
    }
}

void VelkaronDialogModule::stopSpeaking(const QString &)
{
    Q_D(VelkaronDialogModule);
    velkaron::addLog(QStringLiteral("stopSpeaking |%1|%2|%3|")
                         .arg(logFlag(d->can_cancel_speech), logFlag(d->continue_reply_wait),
                             logFlag(isSpeaking())));
    // Only cancellable speech is cut, and not while a reply to the continue question is awaited.
    if (!d->speaking || !d->can_cancel_speech || d->continue_reply_wait)
        return;
    emit signalTTSCancel();
    // Opens the window in which recognized words must arrive; if none do, slotTimerAsrInterrupt
    // apologises.
    d->startTimer(
        d->asr_interrupt_timer, d->settings.seconds(DialogSettings::TimeoutAsrInterruptVariant));
    d->vad_interrupt_pending = true;
    if (d->media_player->state() == QMediaPlayer::PlayingState)
        d->media_player->stop();
}

void VelkaronDialogModule::slotTimerAsrInterrupt()
{
    // Voice activity cut the speech but no words followed: the window closes and the sorry replica
    // is scheduled.
    Q_D(VelkaronDialogModule);
    d->vad_interrupt_pending = false;
    velkaron::addLog(QStringLiteral("VAD without ASR. Speak Sorry."));
    d->speak_sorry_timer->start(sorryDelay);
}

void VelkaronDialogModule::slotSpeakSorry()
{
    Q_D(VelkaronDialogModule);
    const ReplicaPtr replica = signalGetReplica(Replica::Sorry,
        QVariant::fromValue(DatabaseDefaults::defaultCategory()), true, false, d->main_user.info());
    // Before speaking: the sorry replica is then spoken without being saved, and a continue
    // word still resumes the speech that was cut.
    d->continue_word_wait = true;
    if (replica)
        processReplica(replica, true);
}

// Handles a final recognition result: it filters out results outside interaction, while driving,
// duplicates and flagged ones, adds the text to variant, then either answers a continue question
// or passes the text to the answer-wait machine as WF_FINAL_RESULT.
void VelkaronDialogModule::slotASRResult(QUuid uuid, QString result)
{
    Q_D(VelkaronDialogModule);
    const QString heard = velkaron::escapedForLog(result);
    qDebug().noquote() << QStringLiteral(">>> ASR result '%1';").arg(heard) + intakeState(*d);
    if (!d->in_interaction) {
        velkaron::addLog(QStringLiteral(">>> Not in interaction, ASR result ignored"));
        emit signalLed(d->led_idle);
        return;
    }
    if (d->script_with_audio)
        return;

    // While auto-driving to a point other than the main one with interactions ignored, any result
    // is answered with the IAMINMOVE replica, or a fixed plea without it, and never becomes a
    // query.
    if (d->navigating && d->target_point != 0 && d->target_point != d->id_main_point
        && d->ignore_interactions && d->drive_mode == DriveMode::AUTO) {
        const ReplicaPtr replica = signalGetAppReplica(QStringLiteral("IAMINMOVE"),
            QVariant::fromValue(DatabaseDefaults::defaultCategory()), false, false,
            d->main_user.info());
        if (replica) {
            emit signalAnswersAnchor(replica->anchor());
            processReplica(replica, false);
        } else {
            speakThis(tr("I am sorry, i can not answer your question right now. Please let me "
                         "through."),
                false, false, ID(0, QUuid()), Replica::DefaultType);
            qDebug() << "NO REPLICA FOR IAMINMOVE";
        }
        return;
    }

    // A null id never counts as a repeat, so the empty results slotASRCheckNext feeds in pass this
    // check.
    if (!uuid.isNull() && uuid == d->last_asr_uuid) {
        velkaron::addLog(
            QStringLiteral(">>> Ignoring ASR result as it has same uuid '%1' as previous")
                .arg(uuid.toString()));
        d->asr_in_process = false;
        return;
    }
    d->asr_in_process = false;
    d->last_asr_uuid = uuid;
    d->asr_check_timer->stop();

    // Consumes the flag set by a continue or interrupt word, dropping the words heard so far with
    // it.
    if (d->ignore_asr_result) {
        velkaron::addLog(QStringLiteral(">>> ignore_asr_result flag is set, skipping this result"));
        d->variant.clear();
        d->ignore_asr_result = false;
        return;
    }

    d->variant += QLatin1Char(' ') + result.trimmed();
    cleanText(d->variant, Locations::path(Locations::Resources) + QStringLiteral("/mat"));
    d->asr_check_next_timer->stop();

    const QString faceId = QString::number(d->main_user.info().id());
    // Shows obstacle_script_running while a script runs, and true otherwise.
    const QString scriptState = logFlag(isScriptRunned() ? d->obstacle_script_running : true);
    velkaron::addLog(QStringLiteral("time: %1; listen: '%2'; id: %3. states: %4 %5 %6")
                         .arg(QString::number(0.0, 'f', 6), d->variant, faceId,
                             logFlag(d->is_wait_answer), logFlag(false), scriptState));

    if (d->continue_reply_wait) {
        velkaron::addLog(QStringLiteral(">>> Waiting to continue"));
        QString reply;
        const QPointer<VelkaronDialogModule> self(this);
        // A copy, because waitToContinueProcess clears d->variant while still holding its text
        // argument.
        waitToContinueProcess(reply, QString(d->variant));
        // The replica resumed may wait for a sound, meanwhile the module may go.
        if (self)
            speakThis(reply, false, false, ID(0, QUuid()), Replica::DefaultType);
        return;
    }
    // While an answer is awaited, the words stay in variant and join the next final result.
    if (d->is_wait_answer) {
        velkaron::addLog(QStringLiteral(
            ">>> !( !d->is_wait_answer && !d->is_action_mic_mute ), skipping ASR result"));
        return;
    }
    if (d->variant.isEmpty()) {
        velkaron::addLog(QStringLiteral(" >>> d->variant.isEmpty(), skipping ASR result"));
        return;
    }

    velkaron::addLog(
        QStringLiteral("listen: '%1'; id: %2. states: %3 %4 %5")
            .arg(d->variant, faceId, logFlag(d->is_wait_answer), logFlag(false), scriptState));
    // WF_FINAL_RESULT moves variant into query and sends it, or speaks the stored answer once the
    // count runs out.
    if (QuestionHandler *handler = d->question_handler)
        handler->cancel();
    processWaitFinal(WF_FINAL_RESULT);
}

// Answers the continue question: a reject word ends it with a short reply; a match of the continue
// pattern resumes the current replica; anything else goes to the answer base as a new question.
void VelkaronDialogModule::waitToContinueProcess(QString &reply, const QString &text)
{
    Q_D(VelkaronDialogModule);
    if (text == QLatin1String("question:reject") || text == tr("отмена")) {
        qDebug() << "question:reject";
        reply = tr("слушаю вас");
        d->continue_reply_wait = false;
        return;
    }

    const bool goOn = signalAnswersCompare(QString::fromUtf8(continuePattern), text);
    qDebug().noquote() << "srv_yes << question" << goOn << velkaron::debugFormForLog(text);
    d->continue_reply_wait = false;

    // Without a replica to go on with, the reply is a question like any other.
    if (goOn && d->current_replica) {
        qDebug() << "last answer:" << d->current_replica.data();
        const QString lead = tr("и так, ");
        QString resumed = d->current_replica->text();
        // remove takes out every occurrence of the lead, so a replica resumed twice still starts
        // with a single lead.
        resumed.remove(lead, Qt::CaseSensitive);
        d->current_replica->setText(lead + resumed);
        d->variant.clear();
        processReplica(d->current_replica, false);
        return;
    }

    // Until WF_ANSWER or WF_STOP_WAIT clears this, slotASRResult skips new results.
    d->is_wait_answer = true;
    Question question;
    question.load(text, d->main_user.info());
    velkaron::addLog(
        QStringLiteral(">>> Sending query to quarnel base from waitToContinueProcess: %1")
            .arg(question.question()));
    // Before the query: the host may answer from inside it.
    d->query = text;
    d->variant.clear();
    emit signalAnswersQuery(question);
}

void VelkaronDialogModule::setAnswerResult(const AnswerPtr &answer, bool flag)
{
    Q_D(VelkaronDialogModule);
    // Answers without a replica leave the stored answer and the machine as they are.
    if (!answer || !answer->replica())
        return;
    velkaron::addLog(QStringLiteral(">>> Answer result '%1' in reply to '%2'")
                         .arg(answer->replica()->text(), answer->question()));
    qDebug() << "from_quarnel" << flag;
    qDebug() << "answer:" << *answer;
    d->last_answer = answer;
    velkaron::addLog(QStringLiteral("setAnswerResult '%1' '%2'")
                         .arg(answer->pattern(), answer->replica()->text()));
    processWaitFinal(WF_ANSWER);
}

// Runs the answer-wait machine: each call records the previous state, rereads the final-result
// count and timeout from settings, and acts on the new state; several states move on to WF_RESET
// or WF_WAIT_FINAL by calling this method again.
void VelkaronDialogModule::processWaitFinal(const WAIT_FINAL_STATE &state)
{
    Q_D(VelkaronDialogModule);
    d->prev_state = d->cur_state;
    d->cur_state = state;
    d->asr_max_count = d->settings.integer(DialogSettings::AsrMaxFinalCount);
    d->timer_wait_final = d->settings.seconds(DialogSettings::AsrTimeoutFinal);
    qDebug() << "VelkaronDialogModule::processWaitFinal"
             << "cur_state:" << int(d->cur_state) << "prev_state:" << int(d->prev_state)
             << "asr_count:" << d->asr_count << "asr_max_count:" << d->asr_max_count
             << "timer_wait_final:" << d->timer_wait_final;

    // The replica of the stored answer, held here because speaking may replace the answer.
    const auto storedReplica
        = [d] { return d->last_answer ? d->last_answer->replica() : ReplicaPtr(); };
    // Speaking may wait for a sound of the replica's action, and the module may be destroyed
    // meanwhile: then nothing more is done.
    const QPointer<VelkaronDialogModule> self(this);
    // False means the module was destroyed while speaking; callers then return at once without
    // touching d.
    const auto speak = [this, &self](const ReplicaPtr &replica, bool terminate) {
        processReplica(replica, terminate);
        return !self.isNull();
    };

    switch (state) {
    case WF_IDLE:
        break;
    case WF_STOP_WAIT:
        d->is_wait_answer = false;
        // Recursing makes STOP_WAIT the previous state seen by the reset.
        processWaitFinal(WF_RESET);
        break;
    case WF_RESET:
        d->wait_final_timer->stop();
        d->variant.clear();
        d->query.clear();
        d->last_answer.reset();
        d->asr_count = 0;
        d->vad_interrupt_pending = false;
        d->interrupt_mode = false;
        d->continue_word_wait = false;
        // Else an answer arriving later would be held for speech that never comes.
        d->variant_while_waiting = false;
        break;
    case WF_WAIT_FINAL:
        // Holds a low-priority answer for timer_wait_final seconds; the timeout arrives as
        // WF_TIMEOUT through slotWaitFinalTimeout.
        d->startTimer(d->wait_final_timer, d->timer_wait_final);
        break;
    case WF_TIMEOUT:
        // The visitor is talking: the held answer is not spoken and nothing is reset.
        if (d->variant_while_waiting)
            break;
        if (const ReplicaPtr replica = storedReplica(); replica && !speak(replica, true))
            return;
        processWaitFinal(WF_RESET);
        break;
    case WF_FINAL_RESULT: {
        // New words end the wait for them: a held answer is not spoken on top.
        d->wait_final_timer->stop();
        d->query += QLatin1Char(' ') + d->variant;
        d->variant.clear();
        d->variant_while_waiting = false;
        d->asr_count += 1;
        // Example with the default count of 2: the first and second final results are sent as a
        // growing query; the third speaks the answer stored for the second and resets.
        if (d->asr_count <= d->asr_max_count) {
            Question question;
            question.load(d->query.trimmed(), d->main_user.info());
            velkaron::addLog(
                QStringLiteral(">>> Sending query to quarnel base: %1").arg(question.question()));
            emit signalAnswersQuery(question);
            break;
        }
        if (const ReplicaPtr replica = storedReplica(); replica && !speak(replica, false))
            return;
        processWaitFinal(WF_RESET);
        break;
    }
    case WF_VARIANT:
        d->variant_while_waiting = true;
        if (!d->listening_led_shown) {
            d->listening_led_shown = true;
            emit signalLed(d->led_listening);
        }
        // Words right after a reset start a fresh query; during the final wait they stop the timer
        // so the held answer is not spoken over them.
        if (d->prev_state == WF_RESET)
            d->query.clear();
        else if (d->prev_state == WF_WAIT_FINAL)
            d->wait_final_timer->stop();
        break;
    case WF_ANSWER: {
        d->is_wait_answer = false;
        const ReplicaPtr replica = storedReplica();
        if (!replica)
            break;
        // A copy, since speaking may replace last_answer.
        const Answer answer = *d->last_answer;
        const int source = answer.source();
        velkaron::addLog(QStringLiteral(
            ">>> Choosing what to answer, checking flags: d->last_answer->source() - %1")
                             .arg(source));
        // Sources 8 and 9 are spoken without terminating and 0, 1 and 4 with terminating; any
        // other source either brings the sorry replica in interrupt mode or is held in
        // WF_WAIT_FINAL.
        if (source == 8 || source == 9) {
            velkaron::addLog(QStringLiteral("0>>> Speaking '%1'").arg(replica->text()));
            if (!speak(replica, false))
                return;
            processWaitFinal(WF_RESET);
        } else if (source == 0 || source == 1 || source == 4) {
            velkaron::addLog(QStringLiteral("1>>> Answer '%1' from %2 in reply to '%3'")
                                 .arg(replica->text())
                                 .arg(source)
                                 .arg(answer.question()));
            if (!speak(replica, true))
                return;
            processWaitFinal(WF_RESET);
        } else if (d->interrupt_mode) {
            velkaron::addLog(
                QStringLiteral("Low priority answer and interrupt mode. Speak Sorry."));
            d->speak_sorry_timer->start(sorryDelay);
            d->interrupt_mode = false;
            processWaitFinal(WF_RESET);
        } else {
            velkaron::addLog(QStringLiteral("3>>> Answer '%1' from %2 in reply to '%3'")
                                 .arg(replica->text())
                                 .arg(source)
                                 .arg(answer.question()));
            processWaitFinal(WF_WAIT_FINAL);
        }
        break;
    }
    default:
        break;
    }
}

void VelkaronDialogModule::slotWaitFinalTimeout()
{
    processWaitFinal(WF_TIMEOUT);
}

void VelkaronDialogModule::slotCancel()
{
    emit signalTTSCancel();
    emit signalScriptCancel();
    // The queue may go on past the script, to a sound it waits for.
    const QPointer<VelkaronDialogModule> self(this);
    setScriptEnd();
    if (self)
        slotTimerMicMute();
}

void VelkaronDialogModule::slotASRCheck()
{
    Q_D(VelkaronDialogModule);
    // Skipped while interactions are ignored or speech is playing.
    if (d->ignore_interactions || d->speaking)
        return;
    // stopSpeaking refuses to cut speech while this is false, so the visitor cannot cut the
    // request to repeat.
    d->can_cancel_speech = false;
    speakThis(tr("простите, я вас не слышу"), false, false, ID(0, QUuid()), Replica::DefaultType);
}

void VelkaronDialogModule::slotASRCheckNext()
{
    Q_D(VelkaronDialogModule);
    // Feeds an empty result with a null id, so the words gathered so far go through slotASRResult
    // as a final result.
    if (d->asr_in_process)
        return;
    qDebug() << "slotASRCheckNext";
    slotASRResult(QUuid(), QString());
}
