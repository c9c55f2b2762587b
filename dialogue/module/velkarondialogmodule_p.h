#pragma once

// Private implementation of VelkaronDialogModule, shared by the sources of every area of the
// module; not part of the library's API.

#include "dialogsettings.h"
#include "questionhandler.h"
#include "velkarondialogmodule.h"
#include "wordpatterns.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTime>

class QMediaPlayer;
class QTimer;

class VelkaronDialogModulePrivate
{
public:
    VelkaronDialogModulePrivate();
    virtual ~VelkaronDialogModulePrivate();

    // Null installs the default handler; it also comes back when the installed one is
    // destroyed.
    void installQuestionHandler(QuestionHandler *handler);
    // Starts a single-shot timer after that many seconds, clamped to what QTimer can wait.
    static void startTimer(QTimer *timer, double seconds);
    // Marks every person present as not spoken to.
    void markPresentUsersNotSpokenTo();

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
    QTime faces_clock;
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

    bool head_reset_done = false;
    bool use_navigation = false;
    QUuid last_asr_uuid;
    QTime interaction_start;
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
    QUuid text_action_uuid;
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

    VelkaronDialogModule *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(VelkaronDialogModule)
};
