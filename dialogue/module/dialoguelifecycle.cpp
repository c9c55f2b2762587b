// Start and stop of the dialogue module.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QTimer>

void VelkaronDialogModule::start()
{
    Q_D(VelkaronDialogModule);
    d->stopped = false;
    d->script_running = false;
    d->script_with_audio = false;
    d->app_start_pending = false;
    velkaron::addLog(QStringLiteral(">>> 1"));

    d->process_front_obstacle = d->settings.boolean(DialogSettings::ProcessFrontObstacle);

    emit signalLed(d->led_idle);
    d->listening_led_shown = false;

    emit signalASRStart(true);
    emit signalHeadEnable(true);
    emit signalFaceTrackingAuto(true);
    qDebug() << "VelkaronDialogModule::start signalFaceTrackingAuto(true)";

    d->name_sayed_freq = d->settings.integer(DialogSettings::FrequencyNameSaid);
    qDebug() << "d->name_sayed_freq " << d->name_sayed_freq;

    d->use_reset_anchor = d->settings.boolean(DialogSettings::UseResetAnchor);
    d->reset_anchor_timeout = d->settings.integer(DialogSettings::TimeoutResetAnchor);
    d->interrupt_words = d->settings.textList(DialogSettings::InterruptWords);
    d->continue_words = d->settings.textList(DialogSettings::ContinueWords);
    d->interrupt_patterns
        = WordPatterns(d->interrupt_words, DialogSettings::name(DialogSettings::InterruptWords));
    d->continue_patterns
        = WordPatterns(d->continue_words, DialogSettings::name(DialogSettings::ContinueWords));

    d->clearActions();
}

void VelkaronDialogModule::stop()
{
    Q_D(VelkaronDialogModule);
    // Until start, nothing the module started goes on by itself: work it was carrying out
    // when stopped (a replica or an action waiting for a sound) is dropped, and the sound
    // stops with its mute. A mute action's microphone mute still ends at its time.
    d->stopped = true;
    ++d->stop_generation;
    d->stopSound();
    d->replica_queue.clear();
    d->replica_busy = false;
    d->clearActions();
    d->saved_actions.clear();
    d->dropAllWaits();
    d->actions_busy = false;
    d->app_start_pending = false;
    d->head_reset_timer->stop();

    if (QuestionHandler *handler = d->question_handler)
        handler->cancel();

    // The answer-wait timers too: nothing is said after stop.
    for (QTimer *timer : {d->promo_text_timer, d->low_battery_timer, d->update_interaction_timer,
             d->reset_anchor_timer, d->wait_final_timer, d->asr_interrupt_timer,
             d->speak_sorry_timer})
        timer->stop();

    if (d->macros_replacer)
        d->macros_replacer->setUserName(QString());
    else
        qWarning() << "VelkaronDialogModule::stop: no macros replacer, user name not cleared";

    d->speech_uuid = QUuid();

    // A copy: the database is the host's, which may call back into the module.
    const QMap<qint64, UserData> present = d->present_users;
    for (const UserData &person : present) {
        if (d->isRecognised(person.info().type()))
            d->writeLastVisit(person.info().id());
    }

    d->main_user.clear();
    d->present_users.clear();
    d->prev_present_users.clear();

    d->navigating = false;
    d->at_point = false;

    setFaceGeneral(-2);
    // Those who hold work for the module (a page's says behind a sound) drop it too.
    emit stopDialog();
}
