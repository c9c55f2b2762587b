#pragma once

// Private implementation of VelkaronDialogModule, shared by the sources of every area of the
// module; not part of the library's API.

#include "dialogsettings.h"
#include "questionhandler.h"
#include "velkarondialogmodule.h"
#include "wordpatterns.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>

#include <optional>

class QEventLoop;
class QMediaPlayer;
class QTimer;

// What an action that takes time waits for before the action queue may go on.
struct ActionWait
{
    enum Event {
        ScriptStart, // a refused queued script, tried again every 500 ms
        ScriptEnd,
        SleepEnd,
        SpeechEnd, // the end report of the speech job `speech` (null until it is asked for)
    };

    Event event;
    QUuid speech;
};

// A flag as the log writes it: 1 or 0.
inline QString logFlag(bool value)
{
    return QString::number(value ? 1 : 0);
}

class VelkaronDialogModulePrivate
{
public:
    static constexpr int ScriptRetryInterval = 500;
    // How often the interaction is kept alive while the robot speaks or plays a sound.
    static constexpr int InteractionUpdateInterval = 1000;
    // The robot's own scripts: the one that lowers the actuator, and the one an obstacle
    // in front starts.
    static const QString ActuatorDownScript;
    static const QString ObstacleScript;

    VelkaronDialogModulePrivate();
    virtual ~VelkaronDialogModulePrivate();

    // Null installs the default handler; it also comes back when the installed one is
    // destroyed.
    void installQuestionHandler(QuestionHandler *handler);
    // Starts a single-shot timer after that many seconds, clamped to what QTimer can wait.
    static void startTimer(QTimer *timer, double seconds);
    // Marks every person present as not spoken to.
    void markPresentUsersNotSpokenTo();

    // The action queue. Every change that takes its head away goes through these, so that a
    // run of the queue further up the stack sees that its head is gone.
    void removeHeadAction();
    // Emptying the queue ends its head's wait.
    void clearActions();
    // During an interaction: the head keeps its wait while set aside.
    void setActionsAside();
    void restoreSavedActions();

    // actions_running: the queue's head or a replica's own action waits.
    void updateActionsRunning();
    bool hasWait(ActionWait::Event event) const;
    // Drops every wait and what keeps one going (stop).
    void dropAllWaits();
    // Stops the sleep timer when no wait needs it any more.
    void stopUnusedSleepTimer();
    // Ends the waits on the event (a speech end: of that job). An ended wait of the head takes
    // the head away; the queue then goes on, as it does when a replica's wait ended and the
    // queue has actions. True when the head's wait ended. The queue going on may stop or
    // destroy the module (a sound it waits for).
    bool endWaits(ActionWait::Event event, const QUuid &speech = QUuid());
    // The first action carried out by the head (queueHead) or by a replica starts a wait.
    void beginWait(bool queueHead, const ActionWait &wait);
    // A "text" wait is entered once its text was asked to be spoken: with nothing spoken, a
    // null job id, or a job that ended already, it is dropped.
    void settleSpeechWait(bool queueHead, const QString &spoken);
    // The queue's refused script, again.
    void retryQueuedScript();
    // Asks the host to cancel the script. One that the module cancels never reports its end:
    // it counts as ended for the module's bookkeeping and for the waits on it.
    void cancelRunningScript();
    // Starts the actuator-down script, unless the actuator is down or the operator speaks.
    void lowerActuator();

    // Recognised in the general or the temporary base.
    static bool isRecognised(FaceInfo::Type type);
    // One face of a face update into present_users (main_user too, for the main face).
    void takeFace(const FaceInfo &face);
    // The person of a face from the users database; a new temporary-base face is added.
    UserData lookUpFace(const FaceInfo &face);
    // The person's last visit becomes now, when the users database knows the face.
    void writeLastVisit(qint64 faceId);

    // navigation_points from the resources folder's "map.json"; none when it is missing, does
    // not parse or has no array "points".
    void loadNavigationPoints();
    // The first point object whose "id" is a JSON number equal to `id`.
    std::optional<QJsonObject> navigationPoint(int id) const;
    // A new navigation_replica from the point's "text_finish", and point_speech.
    void prepareArrival(const QJsonObject &point);
    // Asks for a drive to the navigation point `point` names (a whole number in 0-32767;
    // "-1" asks for none, any other text is an unknown point); `text` gets what to say.
    // `queueHead`: the navigation action at the queue's head asked for it, and gives way to
    // the point's start actions.
    void navigateTo(const QString &point, QString &text, bool queueHead);
    // navigateTo a point, then speaks what it gave to say.
    void navigateAndSpeak(int point);
    // The drive to target_point starts now.
    void startDrive();
    // The arrival at a point: its replica spoken and its actions queued, or the shutdown at
    // point 0 on a critical battery.
    void arrive(int point);
    // The battery rules, at a battery report and at the end of every speech.
    void applyBatteryState();

    // processReplica's work on one replica of the queue. It stops short when the module was
    // stopped or destroyed while a sound of its action played.
    void speakReplica(const ReplicaPtr &replica, bool terminate);
    // The replica that a "{repeat}" text stands for: the one spoken last, when there is one.
    ReplicaPtr repeated(const ReplicaPtr &replica) const;
    // A promo's speech is over: outside an interaction the next promo is due after the timeout.
    void promoSpoken();

    // The end of the sound an action plays (its end of media, the player's error or stop)
    // ends the waits for it and the microphone mute it started. Connected with the player.
    void watchSoundEnd();
    void endSound();
    // The player stops: the sound under way ends now, as at its end.
    void stopSound();
    // The sound under way is that long: its wait and mute end a margin after it at the latest.
    void limitSound(double seconds);

    // Null only when the default handler is gone too: calls to it are then skipped.
    QPointer<QuestionHandler> question_handler;
    QSharedPointer<ITTSService> tts_service;
    QSharedPointer<IUsersDatabase> users_database;
    QSharedPointer<IMacrosReplacer> macros_replacer;
    QString language;
    UserData main_user;
    qint64 main_face_id = -2;
    qint64 greeted_face_id = -2;
    QMap<qint64, UserData> present_users;
    QMap<qint64, UserData> prev_present_users;
    // Monotonic; invalid until faces first appear at the start of an interaction.
    QElapsedTimer faces_clock;
    int mic_volume = 0;
    QString query;
    QString variant;

    // Children of the module, named after these members.
    QTimer *asr_check_next_timer = nullptr;
    QTimer *promo_text_timer = nullptr;
    QTimer *asr_check_timer = nullptr;
    QTimer *wait_final_timer = nullptr;
    QTimer *update_interaction_timer = nullptr;
    QTimer *pub_led_timer = nullptr;
    QTimer *asr_interrupt_timer = nullptr;
    QTimer *mic_mute_timer = nullptr;
    QTimer *low_wifi_timer = nullptr;
    QTimer *low_battery_timer = nullptr;
    QTimer *speak_sorry_timer = nullptr;
    QTimer *head_reset_timer = nullptr;
    QTimer *action_sleep_timer = nullptr;
    QTimer *unlock_general_timer = nullptr;
    QTimer *reset_anchor_timer = nullptr;
    // Tries a refused queued script again.
    QTimer *script_retry_timer = nullptr;

    bool head_reset_done = false;
    bool use_navigation = false;
    QUuid last_asr_uuid;
    // Monotonic; invalid before the first interaction (counts as just started).
    QElapsedTimer interaction_start;
    bool in_interaction = false;
    bool finish_interaction_pending = false;
    bool asr_in_process = false;
    bool interrupt_tts_by_asr = false;
    bool ignore_asr_result = false;
    bool speaking = false;
    bool interrupt_mode = false;
    bool vad_interrupt_pending = false;
    bool face_recognized = false;
    QMediaPlayer *media_player = nullptr;
    QUuid speech_uuid;
    int promo_timeout = 15;
    bool acquaintance = false;
    bool loyalty_program = false;
    bool remote_speech = false;
    bool script_running = false;
    bool obstacle_script_running = false;
    bool actuator_down = false;
    bool script_started_in_interaction = false;
    bool script_with_audio = false;
    QString current_script;
    bool process_front_obstacle = true;
    bool promo_media_showing = false;
    bool promo_paused = false;
    bool promo_enabled = true;
    QUuid promo_speech_uuid;
    bool is_wait_answer = false;
    ID anchor;
    ID default_anchor;
    bool use_reset_anchor = false;
    int reset_anchor_timeout = 10;
    bool app_start_pending = false;
    QString pending_app;
    QStringList pending_app_args;
    QJsonArray navigation_points;
    QUuid last_tts_uuid;
    int target_point = 0;
    int name_counter = 0;
    int name_sayed_freq = 3;
    bool point_speech = false;
    int asr_count = 0;
    int asr_max_count = 2;
    double timer_wait_final = 0.3;
    WAIT_FINAL_STATE cur_state = WF_IDLE;
    WAIT_FINAL_STATE prev_state = WF_IDLE;
    bool variant_while_waiting = false;
    ReplicaPtr navigation_replica;
    MovementStatus movement_status = MovementStatus::IDLE;
    bool back_to_main_point = true;
    bool at_main_point = false;
    int id_main_point = 1;
    bool navigating = false;
    bool at_point = false;
    bool drive_paused = false;
    bool drive_after_actions = false;
    bool ignore_interactions = true;
    AnswerPtr last_answer;
    ReplicaPtr current_replica;
    QList<ReplicaPtr> replica_queue;
    DriveMode drive_mode = DriveMode::MANUAL;
    DriveMode prev_drive_mode = DriveMode::MANUAL;
    BatteryState battery_state = BatteryState::NORMAL;
    bool can_cancel_speech = true;
    bool continue_reply_wait = false;
    bool main_face_set = false;
    Led led_idle;
    Led led_listening;
    Led led_heard;
    Led led_speaking;
    bool listening_led_shown = false;
    QStringList interrupt_words;
    bool people_presence = false;
    bool is_face = false;
    bool general_lock = false;
    QList<Action> actions;
    QList<Action> saved_actions;
    bool actions_running = false;
    bool replica_busy = false;
    bool continue_word_wait = false;
    QStringList continue_words;

    // The words of the two lists as the expressions they are matched with, made by start.
    WordPatterns interrupt_patterns;
    WordPatterns continue_patterns;
    // Reads the settings through signalSysParameter.
    DialogSettings settings;
    // The handler the constructor made; deleted by a module without a parent.
    QPointer<QuestionHandler> default_question_handler;

    // The wait of the queue's head, of the head set aside in saved_actions, and of replicas'
    // own first actions (a "text" one's speech is the replica's). text_action_uuid of the
    // queue's "text" head is head_wait's speech.
    std::optional<ActionWait> head_wait;
    std::optional<ActionWait> saved_head_wait;
    QList<ActionWait> replica_waits;
    // The end report of this job came already (possibly before its id was returned).
    QUuid last_ended_speech;
    // A run of the queue is carrying out its head; a nested run leaves the queue to it.
    bool actions_busy = false;
    // Changes whenever the queue's head is taken away.
    int actions_generation = 0;
    // Counts stop() calls: work interrupted by a stop is not resumed.
    int stop_generation = 0;
    // Counts abortReplica() calls: a replica aborted while its sound played says nothing more.
    int replica_aborts = 0;
    // Between stop() and start().
    bool stopped = false;
    // The audio waits under way, innermost last; stop() and destruction end them, and so
    // does the end of the sound.
    QList<QEventLoop *> audio_waits;
    // The microphone mute under way is the playing sound's, not a mute action's.
    bool sound_mutes_mic = false;
    // A new sound is being handed to the player, which stops the one it replaces.
    bool sound_starting = false;
    // Ends the sound under way for a player that never reports its end (child of the module).
    QTimer *sound_limit_timer = nullptr;

    VelkaronDialogModule *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(VelkaronDialogModule)
};
