/*
 * Builds and configures the dialogue module: its private data, the question handler that feeds
 * recognised answers back in, the named timers that drive its delayed and periodic slots, the LED
 * presets and the media player. Settings are read through signalSysParameter, so the host answers
 * each lookup. The setters store values into the private data, where the timer slots and speech
 * handling read them, and the getters report that state. The destructor first releases pending
 * sound waits and a held microphone mute, then detaches or deletes the default question handler.
 */
#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include "dialogquestionhandler.h"
#include <qtvelkaron/databasedefaults.h>
#include <qtvelkaron/soundvolume.h>

#include <QDebug>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>

#include <algorithm>

namespace {

unsigned char colourComponent(int value)
{
    // Example: 300 becomes 255 and -5 becomes 0, so any int maps to a valid colour byte.
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

} // namespace

// anchor and default_anchor start equal; slotResetAnchor later copies default_anchor back into
// anchor.
VelkaronDialogModulePrivate::VelkaronDialogModulePrivate()
    : anchor(DatabaseDefaults::defaultAnchor())
    , default_anchor(DatabaseDefaults::defaultAnchor())
    , navigation_replica(ReplicaPtr::create())
{ }

VelkaronDialogModulePrivate::~VelkaronDialogModulePrivate() = default;

void VelkaronDialogModulePrivate::installQuestionHandler(QuestionHandler *handler)
{
    Q_Q(VelkaronDialogModule);
    if (question_handler)
        QObject::disconnect(question_handler, nullptr, nullptr, nullptr);
    // A null handler falls back to the default one. If that is gone too, no handler is installed.
    question_handler = handler ? handler : default_question_handler.data();
    if (!question_handler)
        return;
    // Another receiver may have connected the same handler already: answers arrive once.
    QObject::connect(question_handler, &QuestionHandler::hasAnswer, q,
        &VelkaronDialogModule::slotASRResult, Qt::UniqueConnection);
    // When the handler in use is destroyed, the module falls back to the default handler. A
    // handler that is no longer in use is ignored.
    QObject::connect(question_handler, &QObject::destroyed, q, [this](QObject *gone) {
        if (question_handler.isNull() || question_handler.data() == gone)
            installQuestionHandler(nullptr);
    });
}

void VelkaronDialogModulePrivate::startTimer(QTimer *timer, double seconds)
{
    // Callers pass seconds (promo_timeout, reset_anchor_timeout); DialogSettings does the
    // conversion to the interval.
    timer->start(DialogSettings::milliseconds(seconds));
}

void VelkaronDialogModulePrivate::markPresentUsersNotSpokenTo()
{
    // Cleared before each speech starts and again when it ends.
    for (UserData &person : present_users)
        person.setSpeaking(false);
}

VelkaronDialogModule::VelkaronDialogModule(QObject *parent)
    : VelkaronDialogModule(*new VelkaronDialogModulePrivate, parent)
{ }

VelkaronDialogModule::VelkaronDialogModule(VelkaronDialogModulePrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    Q_D(VelkaronDialogModule);
    d->q_ptr = this;
    // Every setting lookup becomes a call of signalSysParameter, so the values come from whatever
    // the host connected to it.
    d->settings.setReader([this](const QString &key, const QVariant &defaultValue) {
        return signalSysParameter(key, defaultValue);
    });

    // Parented to the module's parent, not to the module. The destructor deletes it only when
    // there is no parent.
    d->default_question_handler = new DialogQuestionHandler(parent);
    d->installQuestionHandler(d->default_question_handler);

    // Each timer is a single-shot child of the module, named for lookup.
    const auto makeTimer = [this](const char *name, void (VelkaronDialogModule::*slot)()) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    d->asr_check_next_timer
        = makeTimer("asr_check_next_timer", &VelkaronDialogModule::slotASRCheckNext);
    d->promo_text_timer = makeTimer("promo_text_timer", &VelkaronDialogModule::slotTimerPromoText);
    d->asr_check_timer = makeTimer("asr_check_timer", &VelkaronDialogModule::slotASRCheck);
    d->wait_final_timer
        = makeTimer("wait_final_timer", &VelkaronDialogModule::slotWaitFinalTimeout);
    d->update_interaction_timer
        = makeTimer("update_interaction_timer", &VelkaronDialogModule::timerUpdateInteraction);
    // The only repeating one: while speaking in an interaction it emits updateInteractions every
    // interval.
    d->update_interaction_timer->setSingleShot(false);
    d->pub_led_timer = makeTimer("pub_led_timer", &VelkaronDialogModule::timerPubLed);
    d->asr_interrupt_timer
        = makeTimer("asr_interrupt_timer", &VelkaronDialogModule::slotTimerAsrInterrupt);
    d->mic_mute_timer = makeTimer("mic_mute_timer", &VelkaronDialogModule::slotTimerMicMute);
    d->low_wifi_timer = makeTimer("low_wifi_timer", &VelkaronDialogModule::slotTimerLowWiFi);
    d->low_battery_timer
        = makeTimer("low_battery_timer", &VelkaronDialogModule::slotTimerLowBattery);
    d->speak_sorry_timer = makeTimer("speak_sorry_timer", &VelkaronDialogModule::slotSpeakSorry);
    d->head_reset_timer
        = makeTimer("head_reset_timer", &VelkaronDialogModule::slotHeadResetTimeout);
    d->action_sleep_timer = makeTimer("action_sleep_timer", &VelkaronDialogModule::slotActionSleep);
    d->unlock_general_timer
        = makeTimer("unlock_general_timer", &VelkaronDialogModule::slotUnlockGeneralByTimer);
    d->reset_anchor_timer = makeTimer("reset_anchor_timer", &VelkaronDialogModule::slotResetAnchor);
    // Built by hand because its slot is a private method and it has a fixed interval, so start()
    // needs no argument.
    d->script_retry_timer = new QTimer(this);
    d->script_retry_timer->setObjectName(QStringLiteral("script_retry_timer"));
    d->script_retry_timer->setSingleShot(true);
    d->script_retry_timer->setInterval(VelkaronDialogModulePrivate::ScriptRetryInterval);
    // Captures the private pointer directly; the timer is a child of the module and cannot outlive
    // it.
    connect(d->script_retry_timer, &QTimer::timeout, this, [d] { d->retryQueuedScript(); });

    d->mic_volume = velkaron::getMicVolume();

    d->led_idle.load(Led::Location(0), Led::Type(1), 65.0, 255, 0, 0, 150);
    d->led_listening.load(Led::Location(0), Led::Type(3), 1.0, 255, 255, 55, 0);
    d->led_heard.load(Led::Location(0), Led::Type(0), 1.0, 255, 0, 150, 0);
    d->led_speaking.load(Led::Location(0), Led::Type(3), 1.0, 255, 0, 150, 0);

    d->media_player = new QMediaPlayer(this);
    d->watchSoundEnd();
}

VelkaronDialogModule::~VelkaronDialogModule()
{
    Q_D(VelkaronDialogModule);
    // A wait for a sound returns to its caller only once this object is gone; it then touches
    // nothing of it.
    for (QEventLoop *wait : qAsConst(d->audio_waits))
        wait->quit();
    // The microphone stays muted for nobody otherwise.
    if (d->mic_mute_timer->isActive())
        velkaron::setMicMute(false);
    d->users_database.reset();
    // With a parent the default handler is the parent's child; without one nobody else
    // would delete it.
    if (d->default_question_handler) {
        disconnect(d->default_question_handler, nullptr, this, nullptr);
        // The handler is disconnected from this module only; with a parent it lives on, without
        // one it is deleted.
        if (!parent())
            delete d->default_question_handler;
    }
}

void VelkaronDialogModule::setTTSService(const QSharedPointer<ITTSService> &service)
{
    Q_D(VelkaronDialogModule);
    d->tts_service = service;
}

void VelkaronDialogModule::setUsersDatabase(const QSharedPointer<IUsersDatabase> &database)
{
    Q_D(VelkaronDialogModule);
    d->users_database = database;
}

void VelkaronDialogModule::setMacrosReplacer(const QSharedPointer<IMacrosReplacer> &replacer)
{
    Q_D(VelkaronDialogModule);
    d->macros_replacer = replacer;
}

void VelkaronDialogModule::setQuestionHandler(QuestionHandler *handler)
{
    Q_D(VelkaronDialogModule);
    d->installQuestionHandler(handler);
}

void VelkaronDialogModule::setInterruptTTSbyASR(const bool &value)
{
    Q_D(VelkaronDialogModule);
    d->interrupt_tts_by_asr = value;
}

void VelkaronDialogModule::setTimeoutPromo(const int &seconds)
{
    Q_D(VelkaronDialogModule);
    qDebug() << "timeout promo =" << seconds;
    // Example: 30 turns promo on with 30 s between ticks; 0 or a negative value turns it off.
    // Neither starts nor stops promo_text_timer, so a pending tick still fires and is handled by
    // the slot.
    d->promo_timeout = seconds;
    d->promo_enabled = seconds > 0;
}

void VelkaronDialogModule::setAcquaintance(const bool &value)
{
    Q_D(VelkaronDialogModule);
    d->acquaintance = value;
}

void VelkaronDialogModule::setLoyaltyProgram(const bool &value)
{
    Q_D(VelkaronDialogModule);
    d->loyalty_program = value;
}

void VelkaronDialogModule::setBackToMainPoint(const bool &value)
{
    Q_D(VelkaronDialogModule);
    d->back_to_main_point = value;
}

void VelkaronDialogModule::setIdMainPoint(const int &id)
{
    Q_D(VelkaronDialogModule);
    d->id_main_point = id;
}

void VelkaronDialogModule::setIgnoreInteractions(const bool &value)
{
    Q_D(VelkaronDialogModule);
    d->ignore_interactions = value;
}

void VelkaronDialogModule::setTimeoutWaitFinal(const double &seconds)
{
    Q_D(VelkaronDialogModule);
    d->timer_wait_final = seconds;
}

void VelkaronDialogModule::setDefaultLed(const int &red, const int &green, const int &blue)
{
    Q_D(VelkaronDialogModule);
    // Changes only the idle preset's colour, clamped per component; the preset is sent the next
    // time the idle LED is emitted.
    d->led_idle.setRed(colourComponent(red));
    d->led_idle.setGreen(colourComponent(green));
    d->led_idle.setBlue(colourComponent(blue));
}

void VelkaronDialogModule::setRemoteSpeech(const bool &value)
{
    Q_D(VelkaronDialogModule);
    d->remote_speech = value;
}

bool VelkaronDialogModule::isRemoteSpeech() const
{
    Q_D(const VelkaronDialogModule);
    return d->remote_speech;
}

void VelkaronDialogModule::setPromoPaused(const bool &value)
{
    Q_D(VelkaronDialogModule);
    d->promo_paused = value;
}

bool VelkaronDialogModule::isPromoPaused() const
{
    Q_D(const VelkaronDialogModule);
    return d->promo_paused;
}

void VelkaronDialogModule::setLanguage(const QString &language)
{
    Q_D(VelkaronDialogModule);
    d->language = language;
}

UserData VelkaronDialogModule::userInfo() const
{
    Q_D(const VelkaronDialogModule);
    return d->main_user;
}

ID VelkaronDialogModule::anchor() const
{
    Q_D(const VelkaronDialogModule);
    return d->anchor;
}

bool VelkaronDialogModule::isSpeaking() const
{
    Q_D(const VelkaronDialogModule);
    return d->speaking;
}

bool VelkaronDialogModule::isAudioPlaying() const
{
    Q_D(const VelkaronDialogModule);
    // Reports only the module's own media player, not speech.
    return d->media_player->state() == QMediaPlayer::PlayingState;
}

bool VelkaronDialogModule::isFace() const
{
    Q_D(const VelkaronDialogModule);
    return d->is_face;
}

bool VelkaronDialogModule::isFaceRecognized() const
{
    Q_D(const VelkaronDialogModule);
    return d->face_recognized;
}

bool VelkaronDialogModule::isScriptRunned() const
{
    Q_D(const VelkaronDialogModule);
    return d->script_running;
}

bool VelkaronDialogModule::isNavigationSpeech() const
{
    Q_D(const VelkaronDialogModule);
    // True only when point speech is set and the robot is at its point.
    return d->point_speech && d->at_point;
}

DriveMode VelkaronDialogModule::driveMode() const
{
    Q_D(const VelkaronDialogModule);
    return d->drive_mode;
}

bool VelkaronDialogModule::micMute() const
{
    // Reads the live microphone volume instead of the value stored at construction; zero counts as
    // muted.
    return velkaron::getMicVolume() == 0;
}
