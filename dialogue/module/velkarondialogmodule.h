#pragma once

#include "dialogmodule_export.h"
#include "waitfinalstate.h"
#include <qtappframe/robotstates.h>
#include <qtvelkaron/action.h>
#include <qtvelkaron/animation.h>
#include <qtvelkaron/answer.h>
#include <qtvelkaron/faceinfo.h>
#include <qtvelkaron/id.h>
#include <qtvelkaron/imacrosreplacer.h>
#include <qtvelkaron/ittsservice.h>
#include <qtvelkaron/iusersdatabase.h>
#include <qtvelkaron/led.h>
#include <qtvelkaron/question.h>
#include <qtvelkaron/replica.h>
#include <qtvelkaron/userdata.h>

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QVector>

#include <memory>

class QuestionHandler;
class VelkaronDialogModulePrivate;

/*
 * The robot's conversation controller. The host constructs one, injects the speech service,
 * the users database and the macros replacer, connects the signals and calls start; from then
 * on it feeds robot events by direct calls on the GUI thread (recognised speech, answers,
 * speech start and end, faces, interaction, drive, battery and network state).
 *
 * The module never calls a robot service itself: every request is one of its signals, most
 * named and typed as the plugin's request signals so that the host can connect them one to
 * one. The eight signals that return a value must be connected directly (a queued connection
 * yields the default value). Settings are read through signalSysParameter(key, default); an
 * invalid answer, or one that does not convert to the setting's type, counts as the default.
 *
 * The module starts no thread; the host may call back into it from inside any signal.
 */
class DIALOGMODULE_EXPORT VelkaronDialogModule : public QObject
{
    Q_OBJECT

public:
    // Also creates the default question handler as a child of `parent` (not of the module),
    // so that its dialog can belong to a parent widget.
    explicit VelkaronDialogModule(QObject *parent = nullptr);
    ~VelkaronDialogModule() override;

    // Injection, before start; each replaces an earlier one.
    void setTTSService(const QSharedPointer<ITTSService> &service);
    void setUsersDatabase(const QSharedPointer<IUsersDatabase> &database);
    void setMacrosReplacer(const QSharedPointer<IMacrosReplacer> &replacer);
    /*
     * Cuts every connection of the installed handler (to any receiver), then installs this
     * one and takes its answers as final results. The module owns no handler it is given;
     * when the installed handler is destroyed, or for a null one, the module's default
     * handler comes back.
     */
    void setQuestionHandler(QuestionHandler *handler);

    // Reads the start settings and switches recognition, head and face tracking on; may be
    // called again to re-read them.
    void start();
    // Withdraws an on-screen question, stops the module's pending timers, writes the last
    // visit of the recognised people present and forgets them, then emits stopDialog().
    // Speech, scripts and driving are the host's to stop (slotCancel, setInteraction(false)).
    void stop();
    /*
     * Ends the replica under way: the sound its action plays stops at once, with the wait for
     * it and its microphone mute, and the replica says nothing after its sound. Replicas that
     * came after it go on; the speech is the host's to cancel.
     */
    void abortReplica();

    void setInterruptTTSbyASR(const bool &value);
    void setTimeoutPromo(const int &seconds);
    void setAcquaintance(const bool &value);
    void setLoyaltyProgram(const bool &value);
    void setBackToMainPoint(const bool &value);
    void setIdMainPoint(const int &id);
    void setIgnoreInteractions(const bool &value);
    // Holds until the next step of the answer wait reads the setting again.
    void setTimeoutWaitFinal(const double &seconds);
    // The idle colour, each component clamped to 0..255; nothing is sent.
    void setDefaultLed(const int &red, const int &green, const int &blue);
    void setRemoteSpeech(const bool &value);
    bool isRemoteSpeech() const;
    void setPromoPaused(const bool &value);
    bool isPromoPaused() const;
    void setLanguage(const QString &language);

    UserData userInfo() const;
    ID anchor() const;
    bool isSpeaking() const;
    bool isAudioPlaying() const;
    bool isFace() const;
    bool isFaceRecognized() const;
    bool isScriptRunned() const;
    bool isNavigationSpeech() const;
    DriveMode driveMode() const;
    // True only when the microphone level reads exactly 0 (an unknown level is not mute).
    bool micMute() const;

    // Speech intake: a partial recognition result (the flag and the number are not used),
    // the answer base's answer, and the visitor talking over the robot.
    void setVariant(const QUuid &uuid, const QString &text, const bool &, const double &);
    void setAnswerResult(const AnswerPtr &answer, bool flag);
    void stopSpeaking(const QString &);
    // One step of the answer wait; transitions are nested calls.
    void processWaitFinal(const WAIT_FINAL_STATE &state);

    // Removes from `text` every word that a pattern of the filtered-word list at `path`
    // matches and joins the rest with single spaces. The list is read at every call.
    static void cleanText(QString &text, const QString &path);

    // The host reports that the speech job `uuid` started (true) or ended (false).
    void setTTSProcess(const bool &state, const QUuid &uuid);

    // Interaction and the people in front of the robot.
    void setInteraction(const bool &state);
    void setFaceInfo(const QVector<FaceInfoPtr> &faces);
    // The face id of the main person, -2 when there is none.
    void setFaceGeneral(const qint64 &id);
    void setPeoplePresence(bool state);
    void setASRProcess(const bool &state);

    // Scripts and the microphone.
    void setScriptEnd();
    // Sets the microphone level to 0, or back to the level it had before; a level that was
    // never known is not set back.
    void setMicMute(const bool &mute);
    /*
     * Arms the start of an application for the end of the current speech (at once when the
     * replica has nothing to say). Some applications need the main person's face, and may
     * put an apology into `text` instead.
     */
    void startActionApp(const QString &name, const QStringList &args, QString &text);

    // Navigation and driving.
    void setUseNavigation(const bool &use);
    void setDriveMode(const DriveMode &mode);
    void setDriveStatus(const MovementStatus &status);
    void setFindFrontObstacle();
    // Does nothing: arrival phrases are spoken by setDriveStatus.
    void startNavigationSpeech();

    // Promo, battery and network.
    void setPromoFinished();
    void setBatteryLow(const BatteryState &state);
    void setNetworkPing(const double &ping);
    QString speechLowWiFi() const;
    void setPrintFinish();

public slots:
    // A final recognition result; also every answer of the question handler.
    void slotASRResult(QUuid uuid, QString result);
    // Cancels speech and script.
    void slotCancel();
    void processReplica(ReplicaPtr replica, bool terminate = false);
    void speakThis(QString to_speak, bool terminated = true, bool ignore_saving = false,
        ID uuid = ID(0, QUuid()), Replica::Type type = Replica::DefaultType);

signals:
    void signalUserAction(const Action &action);
    void signalTeleopAction(const Action &action);
    void signalPromo(const QUrl &url);
    void signalPromoStart();
    void signalHaveFace(const bool &value);
    bool signalStartApp(const QString &name, const QStringList &arguments);
    void signalDriveMode(const DriveMode &value);
    void signalDrivePause(const bool &value);
    void signalDrivePoint(const unsigned short &id);
    QUuid signalTTSStart(const QString &text, const bool &terminate = true,
        const bool &publish = true, const ID &id = ID(0, QUuid()),
        const Replica::Type &type = Replica::DefaultType, const bool &ignore_saving = false);
    void signalTTSCancel();
    void signalTTSContinue();
    void signalASRStart(const bool &value);
    void signalLanguage(const QString &name);
    void signalUsername(const UserData &value);
    void signalUsernames(const QVector<UserData> &list);
    void signalAnswersQuery(const Question &value);
    void signalAnswersAnchor(const ID &id);
    void signalAnswersAnchor(const QString &name);
    void signalAnswersReset();
    ReplicaPtr signalGetReplica(const Replica::Type &type, const QVariant &category,
        const bool &use_general, const bool &use_biometry, const FaceInfo &info);
    ReplicaPtr signalGetAppReplica(const QString &step, const QVariant &category,
        const bool &use_general, const bool &use_biometry, const FaceInfo &info);
    bool signalAnswersCompare(const QString &pattern, const QString &question);
    void signalHandRandom();
    void signalHeadEnable(const bool &value);
    void signalHead(const int &x, const int &y);
    void signalEyes(const Animation &value);
    void signalLed(const Led &value);
    QStringList signalScriptStart(const QString &name);
    void signalScriptCancel();
    void updateInteractions();
    void finishInteractions();
    void setInteractionTimeout(const int &value);
    QVariant signalAppParameter(const QString &name, const QVariant &defaultValue);
    QVariant signalSysParameter(const QString &name, const QVariant &defaultValue);
    void signalFaceTracking(const long long &id_track);
    void signalFaceTrackingAuto(const bool &state);
    void signalAnswersCase(const ID &id);
    void signalAnswersCase(const QString &name);
    void signalAnswersCaseType(const CaseType &type);
    void signalAnswersCaseReset();
    void involveMainUser(const UserData &person);
    void lostMainUser();
    void startDialog();
    // The end of every stop(): what others hold to hand to the module is to be dropped, as
    // the module dropped its own queue.
    void stopDialog();

protected:
    VelkaronDialogModule(VelkaronDialogModulePrivate &dd, QObject *parent);

    // The visitor's reply on whether the robot should go on with the speech it cut.
    void waitToContinueProcess(QString &reply, const QString &text);

    /*
     * Carries out one action; `text` is what will be spoken after it, which the action may
     * replace or clear. An action that takes time (a script, a sleep, a spoken "text") waits
     * for its end before the queue goes on; `queueHead` says that it is the queue's head
     * rather than a replica's own first action. A "play" without "nowait" returns only when
     * the sound is over, and the module may have been stopped or destroyed by then.
     */
    void checkAction(const Action &action, QString &text, bool queueHead = false);
    // Runs the action queue until it is empty or its head waits.
    void processActions();
    // True when the host started the script; a second script never starts over a running
    // one, and an empty name cancels the running one.
    bool startActionScript(const QString &name, QString &text);
    // Plays a file of the music folder, waiting for its end unless `detach`.
    void startActionPlayAudio(const QString &filename, const bool &detach);
    // Mutes the sound server's microphone for that long.
    void startActionMicMute(const double &seconds);
    // Asks for a drive to a navigation point; `text` gets what to say.
    void startActionNavigation(const short &id, QString &text);
    // The drive goes on after the scripts for an obstacle have ended.
    void resumeAfterObstacle();
    // Shows a replica's address when it names a web page or promo media.
    void checkUrl(const QUrl &url);
    // The names text of the people given, which the user macro speaks.
    QString getNames(const QMap<qint64, UserData> &users) const;

    std::unique_ptr<VelkaronDialogModulePrivate> d_ptr;

private slots:
    void slotASRCheck();
    void slotASRCheckNext();
    void slotWaitFinalTimeout();
    void slotTimerPromoText();
    void slotTimerLowBattery();
    void slotTimerLowWiFi();
    void slotTimerMicMute();
    void slotTimerAsrInterrupt();
    void slotHeadResetTimeout();
    void slotActionSleep();
    void slotSpeakSorry();
    void slotUnlockGeneralByTimer();
    void timerUpdateInteraction();
    void timerPubLed();
    void timerCheckAnswerResult();
    void slotResetAnchor();

private:
    // Asks the host to end an interaction of short or fake faces; false when the module was
    // destroyed meanwhile.
    bool endShortInteraction();
    // The parts of checkAction for script and replica actions.
    void runScriptAction(const QVariantMap &data, QString &text, bool queueHead);
    void runReplicaAction(const QVariantMap &data, QString &text, bool queueHead);

    Q_DECLARE_PRIVATE(VelkaronDialogModule)
};
