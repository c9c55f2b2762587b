// Start and stop of the dialogue module.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/velkaronhelpers.h>

#include <QDateTime>
#include <QDebug>
#include <QTimer>

void VelkaronDialogModule::start()
{
    Q_D(VelkaronDialogModule);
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

    d->actions.clear();
}

void VelkaronDialogModule::stop()
{
    Q_D(VelkaronDialogModule);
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
        const FaceInfo face = person.info();
        if (face.type() != FaceInfo::GeneralBase && face.type() != FaceInfo::TemporaryBase)
            continue;
        if (!d->users_database) {
            qWarning() << "VelkaronDialogModule::stop: no users database, last visit of face"
                       << face.id() << "not written";
            continue;
        }
        UserData stored;
        if (!d->users_database->getUser(face.id(), stored))
            continue;
        stored.setLastVisit(QDateTime::currentDateTime());
        d->users_database->updateUser(stored);
    }

    d->main_user.clear();
    d->present_users.clear();
    d->prev_present_users.clear();

    d->navigating = false;
    d->at_point = false;

    setFaceGeneral(-2);
}
