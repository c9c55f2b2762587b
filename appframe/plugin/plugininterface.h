#pragma once

#include "appframe_export.h"
#include "iapplication.h"
#include "iapplicationconfigmodel.h"
#include "iapplicationinfo.h"
#include "iapplicationmanager.h"
#include "retdata.h"
#include "robotstates.h"
#include <qtvelkaron/animation.h>
#include <qtvelkaron/answer.h>
#include <qtvelkaron/device.h>
#include <qtvelkaron/faceinfo.h>
#include <qtvelkaron/facerect.h>
#include <qtvelkaron/facetrainstatus.h>
#include <qtvelkaron/iasrservice.h>
#include <qtvelkaron/id.h>
#include <qtvelkaron/idevice.h>
#include <qtvelkaron/iinteractionservice.h>
#include <qtvelkaron/iinterviewservice.h>
#include <qtvelkaron/ijoystick.h>
#include <qtvelkaron/ikeyboard.h>
#include <qtvelkaron/imacrosreplacer.h>
#include <qtvelkaron/ipaymentterminal.h>
#include <qtvelkaron/iprinter.h>
#include <qtvelkaron/ittsservice.h>
#include <qtvelkaron/iusersdatabase.h>
#include <qtvelkaron/led.h>
#include <qtvelkaron/question.h>
#include <qtvelkaron/replica.h>
#include <qtvelkaron/userdata.h>

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QVector>

#include <memory>

class QCloseEvent;
class QWidget;
class PluginInterfacePrivate;

/*
 * The base class of every robot application. The host creates the subclass, calls init with
 * the application's system name and the application manager, connects the proxies and the
 * request signals, calls createWidget with the container widget, then start, and later stop,
 * whose result it reads as the application's own.
 *
 * Through this class an application reaches local proxies of the registered devices, of the
 * other applications and of three robot services (the host connects them to the real
 * objects), the services the manager holds, its own description, folder and parameter model,
 * and parameters answered by the host. It asks the robot for work with the request signals
 * and learns of robot events through the callbacks, whose default bodies do nothing.
 *
 * The request signals, their order and argument names, the callbacks and the order of the
 * virtual operations are the contract a prebuilt host is compiled against: never reorder,
 * rename or insert.
 *
 * A value-returning signal returns a default-constructed value (false, null, empty) unless a
 * receiver reached by a direct or blocking queued connection answers. Everything runs in the
 * thread that owns the plugin.
 */
class APPFRAME_EXPORT PluginInterface : public QObject
{
    Q_OBJECT

public:
    explicit PluginInterface(QObject *parent = nullptr);
    // Drops the plugin's references; a proxy someone else still holds lives on without a
    // parent. The central widget is left to its parent widget.
    ~PluginInterface() override;

    /*
     * Stores the system name and the manager and builds, with this plugin as parent, one
     * ApplicationProxy per registered application (appended, also on a second call), new
     * interaction, speech-recognition and speech-synthesis proxies, and one proxy per
     * registered device (replacing the entry under its key; a null entry when the device
     * offers none of the known interfaces). Nothing is connected to the real objects here.
     */
    void init(const QString &sys_name, const QSharedPointer<IApplicationManager> &manager);

    // The default makes an empty QWidget with that parent the central widget.
    virtual void createWidget(QWidget *parent);
    QWidget *centralWidget() const;
    // Hides the current central widget and deletes it on the next event-loop turn when the new
    // one differs from it; a null widget is allowed.
    void setCentralWidget(QWidget *widget);

    // The default shows the central widget and sets the started flag.
    virtual void start();
    // The default hides the central widget, clears the started flag and returns status 0
    // with an invalid value.
    virtual RetData stop();
    bool isStarted() const;

    // Kept for the application; the class itself never reads them.
    void setArguments(const QStringList &arguments);
    QStringList arguments() const;

    // Proxies of the applications registered at init, in registration order.
    QList<QSharedPointer<IApplication>> applications() const;
    // The first application proxy whose description has exactly this system name; null when
    // none. Asks every proxy for its description on the way.
    QSharedPointer<IApplication> application(const QString &sys_name);
    // The proxy of the application the manager names as the last one run.
    QSharedPointer<IApplication> lastApplication();

    // Folder, description and parameter model of this plugin's own application, taken from
    // the manager's application (not a proxy); empty or null when it is not registered.
    QString appFolder() const;
    QSharedPointer<IApplicationInfo> appInfo() const;
    QSharedPointer<IApplicationConfigModel> appConfigModel() const;

    // Forwarded to the manager; empty or null before init.
    QMap<QString, QString> languages() const;
    QSharedPointer<IMacrosReplacer> macrosReplacer() const;
    QSharedPointer<IUsersDatabase> databaseUsers() const;
    QSharedPointer<IInterviewService> interviewService() const;

    // The plugin's service proxies; null before init.
    QSharedPointer<ITTSService> TTSService() const;
    QSharedPointer<IASRService> ASRService() const;
    QSharedPointer<IInteractionService> interactionService() const;

    // The device proxy under the key; null when there is none. The typed accessors are also
    // null when the proxy is of another kind; printer answers only for the two printer keys.
    QSharedPointer<IDevice> device(const Device &key) const;
    QSharedPointer<IKeyboard> keyboard() const;
    QSharedPointer<IJoystick> joystick() const;
    QSharedPointer<IPaymentTerminal> paymentTerminal() const;
    QSharedPointer<IPrinter> printer(const Device &key) const;

    /*
     * Parameters answered synchronously by the host's directly connected receiver of the
     * manager's parameter signal. The single values fall back to the default when the answer
     * is invalid (also when nothing answers); the maps are empty then.
     */
    QVariant sysParameter(const QString &name, const QVariant &defaultValue) const;
    QVariant appParameter(const QString &name, const QVariant &defaultValue) const;
    QMap<QString, QVariant> emailParameters() const;
    QMap<QString, QVariant> sysParameterGroup(const QString &group) const;
    QMap<QString, QVariant> appParameterGroup(const QString &group) const;

    // A close event goes to closeEvent and is reported as handled; the sender reads the
    // event's accepted flag.
    bool event(QEvent *event) override;

    // Robot events, called by the host in the plugin's thread. The defaults do nothing.
    virtual void callbackLanguage(const QString &language);
    virtual void callbackInteraction(const bool &state);
    virtual void callbackNetworkPing(const double &ping);
    virtual void callbackNetworkSignal(const int &level);
    virtual void callbackBatteryPercent(const int &percent);
    virtual void callbackBatteryVoltage(const double &voltage);
    virtual void callbackBatteryStatus(const BatteryState &state);
    virtual void callbackChargeState(const ChargeState &state);
    virtual void callbackMicLevel(const int &level);
    virtual void callbackSoundLevel(const int &level);
    virtual void callbackJoy(const QVector<double> &axes, const QVector<int> &buttons);
    virtual void callbackDriveMode(const DriveMode &mode);
    virtual void callbackDriveStatus(const MovementStatus &status);
    virtual void callbackDriveChargerStatus(const ChargerMovementStatus &status);
    virtual void callbackFindFrontObstacle();
    virtual void callbackPeoplePresenceChanged(const bool &present);
    virtual void callbackTTSProcess(const bool &state, const QUuid &uuid);
    virtual void callbackASRVariant(const QUuid &uuid, const QString &text);
    virtual void callbackASRResult(const QUuid &uuid, const QString &text);
    virtual void callbackASRProcess(const bool &state);
    virtual void callbackASRSpeech(const bool &state);
    virtual void callbackAnswerResult(const QSharedPointer<Answer> &answer);
    virtual void callbackFaceGeneral(const long long &id);
    virtual void callbackFaceInfo(const QVector<QSharedPointer<FaceInfo>> &faces);
    virtual void callbackFaceRect(const QVector<QSharedPointer<FaceRect>> &rects);
    virtual void callbackFaceSpeech(const long long &id, const bool &state);
    virtual void callbackFaceRecognizeStatus(const FaceRecognizeStatus &status);
    virtual void callbackFaceAddStatus(const FaceTrainStatus &status);
    virtual void callbackJoySpeech(const bool &state);
    virtual void callbackScriptEnd();
    virtual void callbackOperatorControl(const bool &state);
    virtual void callbackOperatorResponse(const unsigned char &code);
    virtual void callbackParametersUpdate();
    virtual void callbackSipStatus(const SipStatus &status, const QString &info);
    virtual void callbackSipDtmf(const QString &digits);

    // The default accepts the event.
    virtual void closeEvent(QCloseEvent *event);

signals:
    // Interaction and power.
    void signalClose();
    void setInteractionTimeout(const int &value);
    void updateInteractions();
    void finishInteractions();
    void signalShutdown();

    // Driving. signalDriveAlgorithm returns the host's answer.
    bool signalDriveAlgorithm(const QString &value);
    void signalDriveMode(const DriveMode &value);
    void signalDrivePause(const bool &value);
    void signalDrivePoint(const unsigned short &id);
    void signalDriveCharger(const bool &value);
    void signalDriveRadius(const unsigned short &value);

    // Speech and language. signalTTSStart returns the speech job's id, which the speech
    // callbacks report back; its shorter forms take the same defaults as the speech
    // service's start.
    QUuid signalTTSStart(const QString &text, const bool &terminate = true,
        const bool &publish = true, const ID &id = ID(0, QUuid()),
        const Replica::Type &type = Replica::DefaultType, const bool &ignore_saving = false);
    void signalTTSCancel();
    void signalTTSContinue();
    void signalASRStart(const bool &value);
    void signalLanguage(const QString &name);

    // Users.
    void signalUsername(const UserData &value);
    void signalUsernames(const QVector<UserData> &list);

    // Answer base and replicas. The answer to a query comes back through
    // callbackAnswerResult.
    void signalAnswersQuery(const Question &value);
    void signalAnswersAnchor(const ID &id);
    void signalAnswersAnchor(const QString &name);
    void signalAnswersReset();
    void signalAnswersCase(const ID &id);
    void signalAnswersCase(const QString &name);
    void signalAnswersCaseType(const CaseType &type);
    void signalAnswersCaseReset();
    ReplicaPtr signalGetReplica(const Replica::Type &type, const QVariant &category,
        const bool &use_general, const bool &use_biometry, const FaceInfo &info);
    QVector<ReplicaPtr> signalGetReplicaArray(const Replica::Type &type, const QVariant &category,
        const bool &use_general, const bool &use_biometry, const FaceInfo &info);
    ReplicaPtr signalGetAppReplica(const QString &step, const QVariant &category,
        const bool &use_general, const bool &use_biometry, const FaceInfo &info);
    QVector<ReplicaPtr> signalGetAppReplicaArray(const QString &step, const QVariant &category,
        const bool &use_general, const bool &use_biometry, const FaceInfo &info);
    bool signalAnswersCompare(const QString &pattern, const QString &question);

    // Faces and camera. Progress of adding a face comes back through callbackFaceAddStatus.
    void signalFaceTracking(const long long &id_track);
    void signalFaceTrackingAuto(const bool &state);
    void signalFaceAdd(const long long &id);
    void signalFaceDelete(const long long &id);
    void signalFaceRecognize();
    void signalSavePhoto(const QString &path);
    void signalFaceBorders(const bool &state);
    void signalCameraIR(const bool &state);
    bool signalCheckAcquaintance();
    QImage signalGetGeneralFaceFrame();

    // Scripts, head, hands, eyes and LEDs. signalScriptStart returns the script's property
    // list, empty when it did not start.
    QStringList signalScriptStart(const QString &name);
    void signalScriptCancel();
    void signalHead(const int &x, const int &y);
    void signalHeadRandom();
    void signalHeadEnable(const bool &value);
    void signalHandRandom();
    void signalAnimation(const Animation &value);
    void signalAnimation(const QString &value);
    void signalLed(const Led &value);

    // Operator and SIP telephony.
    void signalOperatorCall(const bool &state);
    void signalSipCall(const QString &phone_number);
    void signalSipCallWithText(const QString &phone_number, const QString &text);
    void signalSipCallWithWav(const QString &phone_number, const QString &path);
    void signalSipHangup();
    void signalSipPlayText(const QString &text);
    void signalSipPlayWav(const QString &path);

protected:
    PluginInterface(PluginInterfacePrivate &dd, QObject *parent);

    std::unique_ptr<PluginInterfacePrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PluginInterface)
};
