/*
 * Acts as the host for one dialogue module and one plugin at a time. It creates the speech, users,
 * macros, answers, interaction, script and navigation objects, and hands the shared ones to an
 * attached module. It connects the module's and the plugin's signals so that each emission is
 * recorded, into m_emissions for the module and m_requests for the plugin. Where an object takes a
 * signal, it is also forwarded, with its answer returned through a direct connection. The objects'
 * own events go back to the module through its setters, and parameter requests are answered from a
 * settings map filled by setSetting().
 */
#include "standindialoguehost.h"

#include "applicationmanager.h"
#include "plugininterface.h"
#include "velkarondialogmodule.h"

StandinDialogueHost::StandinDialogueHost(QObject *parent)
    : QObject(parent)
    , m_speech(QSharedPointer<StandinTTSService>::create())
    , m_users(QSharedPointer<StandinUsersDatabase>::create())
    , m_macros(QSharedPointer<StandinMacrosReplacer>::create())
    , m_answers(new StandinAnswerBase(this))
    , m_interaction(new StandinInteractionService(this))
    , m_scripts(new StandinScriptRunner(this))
    , m_navigation(new StandinNavigation(this))
{
    // Events of the services reach the module only if one is attached when they come; before
    // attach() or after attach(nullptr) they are dropped. qOverload picks the overload of process
    // with a QUuid and a bool.
    connect(m_speech.data(), qOverload<const QUuid &, const bool &>(&ITTSService::process), this,
        [this](const QUuid &job, bool state) {
            if (m_module)
                m_module->setTTSProcess(state, job);
        });
    connect(
        m_answers, &StandinAnswerBase::answered, this, [this](const AnswerPtr &answer, bool flag) {
            if (m_module)
                m_module->setAnswerResult(answer, flag);
        });
    connect(m_interaction, &IInteractionService::started, this, [this] {
        if (m_module)
            m_module->setInteraction(true);
    });
    connect(m_interaction, &IInteractionService::finished, this, [this] {
        if (m_module)
            m_module->setInteraction(false);
    });
    connect(m_scripts, &StandinScriptRunner::finished, this, [this] {
        if (m_module)
            m_module->setScriptEnd();
    });
    connect(m_navigation, &StandinNavigation::statusChanged, this, [this](MovementStatus status) {
        if (m_module)
            m_module->setDriveStatus(status);
    });
    connect(m_navigation, &StandinNavigation::modeChanged, this, [this](DriveMode mode) {
        if (m_module)
            m_module->setDriveMode(mode);
    });
    connect(m_navigation, &StandinNavigation::obstacleFound, this, [this] {
        if (m_module)
            m_module->setFindFrontObstacle();
    });
    connect(m_navigation, &StandinNavigation::batteryChanged, this, [this](BatteryState state) {
        if (m_module)
            m_module->setBatteryLow(state);
    });
}

StandinDialogueHost::~StandinDialogueHost() = default;

// Cuts every connection from the old module to this object first, so attaching the same module
// again does not double its connections, and a replaced module is no longer recorded or served.
// The services' connections to this object stay, since they come from the services.
void StandinDialogueHost::attach(VelkaronDialogModule *module)
{
    if (m_module)
        disconnect(m_module, nullptr, this, nullptr);
    m_module = module;
    if (!m_module)
        return;
    // The shared services go to the module before its signals are connected.
    m_module->setTTSService(m_speech);
    m_module->setUsersDatabase(m_users);
    m_module->setMacrosReplacer(m_macros);
    connectModule();
}

VelkaronDialogModule *StandinDialogueHost::module() const
{
    return m_module;
}

// A stored key wins over the unknown-settings rule in setting(), and a second insert for the same
// key replaces the value.
void StandinDialogueHost::setSetting(const QString &key, const QVariant &value)
{
    m_settings.insert(key, value);
}

void StandinDialogueHost::removeSetting(const QString &key)
{
    m_settings.remove(key);
}

void StandinDialogueHost::setUnknownSettings(UnknownSettings answer)
{
    m_unknownSettings = answer;
}

void StandinDialogueHost::setApplications(const QSharedPointer<IApplicationManager> &manager)
{
    m_applications = manager;
}

// Only a lookup: true when a manager is set and its application(name) is non-null; this is the
// answer the module gets for signalStartApp.
bool StandinDialogueHost::startApplication(const QString &name) const
{
    return m_applications && m_applications->application(name);
}

// Like attach(): the old plugin's connections to this object are cut before the new one's are
// made, and nullptr only detaches.
void StandinDialogueHost::attachPlugin(PluginInterface *plugin)
{
    if (m_plugin)
        disconnect(m_plugin, nullptr, this, nullptr);
    m_plugin = plugin;
    if (m_plugin)
        connectPlugin();
}

// The manager gets the same macros and users objects as the module, since both hold shared
// pointers to one object each.
void StandinDialogueHost::installServices(ApplicationManager &manager) const
{
    manager.installMacrosReplacer(m_macros);
    manager.installUsersDatabase(m_users);
}

// Stores one call under its name, with the arguments in order, each wrapped by
// QVariant::fromValue; callers pass enums as int, so the log holds numbers for them.
template<typename... Args>
void StandinDialogueHost::record(StandinCalls &log, const char *name, const Args &...arguments)
{
    log.record(QLatin1String(name), {QVariant::fromValue(arguments)...});
}

template<typename... Args>
void StandinDialogueHost::record(const char *name, const Args &...arguments)
{
    record(m_emissions, name, arguments...);
}

// Args is taken from the signal's own parameters, so the recording lambda fits any signal. The
// lambda keeps a reference to the log and the name pointer, so both must outlive the connection:
// the logs are members of this object, which is also the connection's context, and every name
// passed is a string literal.
template<typename Sender, typename... Args>
void StandinDialogueHost::recordSignal(
    Sender *sender, void (Sender::*signal)(Args...), const char *name, StandinCalls &log)
{
    connect(
        sender, signal, this, [&log, name](Args... arguments) { record(log, name, arguments...); },
        Qt::DirectConnection);
}

template<typename... Args>
void StandinDialogueHost::recordSignal(
    void (VelkaronDialogModule::*signal)(Args...), const char *name)
{
    // Uses the module attached at this moment, so it is called only from connectModule, after
    // attach() has set m_module.
    recordSignal(m_module.data(), signal, name, m_emissions);
}

// Serves both the module and the plugin, whose service signals share names and parameters. Each
// handler writes its log entry before calling the service, so the entry is there even when the
// service answers or emits at once. For signals with a result, the lambda's return value is the
// emitter's answer, which needs the direct connection.
template<typename Sender>
void StandinDialogueHost::connectServices(Sender *sender, StandinCalls &log)
{
    const auto direct = Qt::DirectConnection;
    connect(
        sender, &Sender::signalTTSStart, this,
        [this, &log](const QString &text, const bool &terminate, const bool &publish, const ID &id,
            const Replica::Type &type, const bool &ignoreSaving) {
            record(log, "signalTTSStart", text, terminate, publish, id, int(type), ignoreSaving);
            return m_speech->start(text, terminate, publish, id, type, ignoreSaving);
        },
        direct);
    connect(
        sender, &Sender::signalTTSCancel, this,
        [this, &log] {
            record(log, "signalTTSCancel");
            m_speech->cancel();
        },
        direct);
    connect(
        sender, &Sender::signalTTSContinue, this,
        [this, &log] {
            record(log, "signalTTSContinue");
            m_speech->continue_speech();
        },
        direct);
    connect(
        sender, &Sender::signalAnswersQuery, this,
        [this, &log](const Question &question) {
            record(log, "signalAnswersQuery", question);
            m_answers->query(question);
        },
        direct);
    // Only the ID overload of signalAnswersAnchor is forwarded to the answer base; the QString
    // overload is only recorded, in connectModule and connectPlugin.
    connect(
        sender, qOverload<const ID &>(&Sender::signalAnswersAnchor), this,
        [this, &log](const ID &anchor) {
            record(log, "signalAnswersAnchor", anchor);
            m_answers->setAnchor(anchor);
        },
        direct);
    connect(
        sender, &Sender::signalGetReplica, this,
        [this, &log](const Replica::Type &type, const QVariant &category, const bool &useGeneral,
            const bool &useBiometry, const FaceInfo &info) {
            record(log, "signalGetReplica", int(type), category, useGeneral, useBiometry, info);
            return m_answers->replica(type, category, useGeneral, useBiometry, info);
        },
        direct);
    connect(
        sender, &Sender::signalGetAppReplica, this,
        [this, &log](const QString &step, const QVariant &category, const bool &useGeneral,
            const bool &useBiometry, const FaceInfo &info) {
            record(log, "signalGetAppReplica", step, category, useGeneral, useBiometry, info);
            return m_answers->appReplica(step, category, useGeneral, useBiometry, info);
        },
        direct);
    connect(
        sender, &Sender::signalAnswersCompare, this,
        [this, &log](const QString &pattern, const QString &question) {
            record(log, "signalAnswersCompare", pattern, question);
            return m_answers->compare(pattern, question);
        },
        direct);
    connect(
        sender, &Sender::signalScriptStart, this,
        [this, &log](const QString &name) {
            record(log, "signalScriptStart", name);
            return m_scripts->start(name);
        },
        direct);
    connect(
        sender, &Sender::signalScriptCancel, this,
        [this, &log] {
            record(log, "signalScriptCancel");
            m_scripts->cancel();
        },
        direct);
    connect(
        sender, &Sender::updateInteractions, this,
        [this, &log] {
            record(log, "updateInteractions");
            m_interaction->update();
        },
        direct);
    connect(
        sender, &Sender::finishInteractions, this,
        [this, &log] {
            record(log, "finishInteractions");
            m_interaction->finish();
        },
        direct);
}

// The module's log is m_emissions; the service signals are connected first, then the signals that
// are only recorded or answered here.
void StandinDialogueHost::connectModule()
{
    using M = VelkaronDialogModule;
    const auto direct = Qt::DirectConnection;

    connectServices(m_module.data(), m_emissions);
    recordSignal(&M::signalUserAction, "signalUserAction");
    recordSignal(&M::signalTeleopAction, "signalTeleopAction");
    recordSignal(&M::signalPromo, "signalPromo");
    recordSignal(&M::signalPromoStart, "signalPromoStart");
    recordSignal(&M::signalHaveFace, "signalHaveFace");
    // The arguments are logged, but only the name decides the answer.
    connect(
        m_module, &M::signalStartApp, this,
        [this](const QString &name, const QStringList &arguments) {
            record("signalStartApp", name, arguments);
            return startApplication(name);
        },
        direct);
    // Unlike the plugin's drive signals, which are only recorded, the module's drive mode, pause
    // and point reach the navigation object.
    connect(
        m_module, &M::signalDriveMode, this,
        [this](const DriveMode &mode) {
            record("signalDriveMode", int(mode));
            m_navigation->setMode(mode);
        },
        direct);
    connect(
        m_module, &M::signalDrivePause, this,
        [this](const bool &paused) {
            record("signalDrivePause", paused);
            m_navigation->pause(paused);
        },
        direct);
    connect(
        m_module, &M::signalDrivePoint, this,
        [this](const unsigned short &point) {
            record("signalDrivePoint", point);
            m_navigation->drivePoint(point);
        },
        direct);
    recordSignal(&M::signalASRStart, "signalASRStart");
    recordSignal(&M::signalLanguage, "signalLanguage");
    recordSignal(&M::signalUsername, "signalUsername");
    recordSignal(&M::signalUsernames, "signalUsernames");
    recordSignal(qOverload<const QString &>(&M::signalAnswersAnchor), "signalAnswersAnchor");
    recordSignal(&M::signalAnswersReset, "signalAnswersReset");
    recordSignal(&M::signalHandRandom, "signalHandRandom");
    recordSignal(&M::signalHeadEnable, "signalHeadEnable");
    recordSignal(&M::signalHead, "signalHead");
    recordSignal(&M::signalEyes, "signalEyes");
    recordSignal(&M::signalLed, "signalLed");
    recordSignal(&M::setInteractionTimeout, "setInteractionTimeout");
    // Application and system parameters are answered from the same settings map, with no
    // separation by kind.
    connect(
        m_module, &M::signalAppParameter, this,
        [this](const QString &key, const QVariant &defaultValue) {
            record("signalAppParameter", key, defaultValue);
            return setting(key, defaultValue);
        },
        direct);
    connect(
        m_module, &M::signalSysParameter, this,
        [this](const QString &key, const QVariant &defaultValue) {
            record("signalSysParameter", key, defaultValue);
            return setting(key, defaultValue);
        },
        direct);
    recordSignal(&M::signalFaceTracking, "signalFaceTracking");
    recordSignal(&M::signalFaceTrackingAuto, "signalFaceTrackingAuto");
    recordSignal(qOverload<const ID &>(&M::signalAnswersCase), "signalAnswersCase");
    recordSignal(qOverload<const QString &>(&M::signalAnswersCase), "signalAnswersCase");
    recordSignal(&M::signalAnswersCaseType, "signalAnswersCaseType");
    recordSignal(&M::signalAnswersCaseReset, "signalAnswersCaseReset");
    recordSignal(&M::involveMainUser, "involveMainUser");
    recordSignal(&M::lostMainUser, "lostMainUser");
    recordSignal(&M::startDialog, "startDialog");
    recordSignal(&M::stopDialog, "stopDialog");
}

// With "k" stored as 5, setting("k", 1) gives 5. Without it, UnknownSettings::Default gives 1 and
// any other choice gives an invalid QVariant, which is what the module gets back for its parameter
// request.
QVariant StandinDialogueHost::setting(const QString &key, const QVariant &defaultValue) const
{
    const auto stored = m_settings.constFind(key);
    if (stored != m_settings.constEnd())
        return *stored;
    return m_unknownSettings == UnknownSettings::Default ? defaultValue : QVariant();
}

void StandinDialogueHost::connectPlugin()
{
    using P = PluginInterface;
    const auto direct = Qt::DirectConnection;
    P *plugin = m_plugin.data();
    // recordPlugin captures the plugin pointer taken here and sends every recording to m_requests;
    // the generic lambda lets recordSignal deduce each signal's type.
    const auto recordPlugin = [this, plugin](auto signal, const char *name) {
        recordSignal(plugin, signal, name, m_requests);
    };

    connectServices(plugin, m_requests);
    recordPlugin(&P::signalClose, "signalClose");
    recordPlugin(&P::setInteractionTimeout, "setInteractionTimeout");
    recordPlugin(&P::signalShutdown, "signalShutdown");
    // The drive algorithm is refused: recorded and answered false, with no navigation call.
    connect(
        plugin, &P::signalDriveAlgorithm, this,
        [this](const QString &value) {
            record(m_requests, "signalDriveAlgorithm", value);
            return false;
        },
        direct);
    recordPlugin(&P::signalDriveMode, "signalDriveMode");
    recordPlugin(&P::signalDrivePause, "signalDrivePause");
    recordPlugin(&P::signalDrivePoint, "signalDrivePoint");
    recordPlugin(&P::signalDriveCharger, "signalDriveCharger");
    recordPlugin(&P::signalDriveRadius, "signalDriveRadius");
    recordPlugin(&P::signalASRStart, "signalASRStart");
    recordPlugin(&P::signalLanguage, "signalLanguage");
    recordPlugin(&P::signalUsername, "signalUsername");
    recordPlugin(&P::signalUsernames, "signalUsernames");
    recordPlugin(qOverload<const QString &>(&P::signalAnswersAnchor), "signalAnswersAnchor");
    recordPlugin(&P::signalAnswersReset, "signalAnswersReset");
    recordPlugin(qOverload<const ID &>(&P::signalAnswersCase), "signalAnswersCase");
    recordPlugin(qOverload<const QString &>(&P::signalAnswersCase), "signalAnswersCase");
    recordPlugin(&P::signalAnswersCaseType, "signalAnswersCaseType");
    recordPlugin(&P::signalAnswersCaseReset, "signalAnswersCaseReset");
    // The array forms: the one replica there is, as a list.
    connect(
        plugin, &P::signalGetReplicaArray, this,
        [this](const Replica::Type &type, const QVariant &category, const bool &useGeneral,
            const bool &useBiometry, const FaceInfo &info) {
            record(m_requests, "signalGetReplicaArray", int(type), category, useGeneral,
                useBiometry, info);
            // A null replica gives an empty list, not a list holding null; otherwise the list has
            // exactly that one entry.
            const ReplicaPtr replica
                = m_answers->replica(type, category, useGeneral, useBiometry, info);
            return replica ? QVector<ReplicaPtr> {replica} : QVector<ReplicaPtr>();
        },
        direct);
    connect(
        plugin, &P::signalGetAppReplicaArray, this,
        [this](const QString &step, const QVariant &category, const bool &useGeneral,
            const bool &useBiometry, const FaceInfo &info) {
            record(m_requests, "signalGetAppReplicaArray", step, category, useGeneral, useBiometry,
                info);
            const ReplicaPtr replica
                = m_answers->appReplica(step, category, useGeneral, useBiometry, info);
            return replica ? QVector<ReplicaPtr> {replica} : QVector<ReplicaPtr>();
        },
        direct);

    recordPlugin(&P::signalFaceTracking, "signalFaceTracking");
    recordPlugin(&P::signalFaceTrackingAuto, "signalFaceTrackingAuto");
    recordPlugin(&P::signalFaceAdd, "signalFaceAdd");
    recordPlugin(&P::signalFaceDelete, "signalFaceDelete");
    recordPlugin(&P::signalFaceRecognize, "signalFaceRecognize");
    recordPlugin(&P::signalSavePhoto, "signalSavePhoto");
    recordPlugin(&P::signalFaceBorders, "signalFaceBorders");
    recordPlugin(&P::signalCameraIR, "signalCameraIR");
    // Fixed answers: no acquaintance check runs, and the face frame request always gets a null
    // QImage.
    connect(
        plugin, &P::signalCheckAcquaintance, this,
        [this] {
            record(m_requests, "signalCheckAcquaintance");
            return false;
        },
        direct);
    connect(
        plugin, &P::signalGetGeneralFaceFrame, this,
        [this] {
            record(m_requests, "signalGetGeneralFaceFrame");
            return QImage();
        },
        direct);

    recordPlugin(&P::signalHead, "signalHead");
    recordPlugin(&P::signalHeadRandom, "signalHeadRandom");
    recordPlugin(&P::signalHeadEnable, "signalHeadEnable");
    recordPlugin(&P::signalHandRandom, "signalHandRandom");
    // Both overloads are logged under one name, so only the type of the recorded argument tells
    // them apart.
    recordPlugin(qOverload<const Animation &>(&P::signalAnimation), "signalAnimation");
    recordPlugin(qOverload<const QString &>(&P::signalAnimation), "signalAnimation");
    recordPlugin(&P::signalLed, "signalLed");

    // The call signals are only recorded; none of them reaches a service.
    recordPlugin(&P::signalOperatorCall, "signalOperatorCall");
    recordPlugin(&P::signalSipCall, "signalSipCall");
    recordPlugin(&P::signalSipCallWithText, "signalSipCallWithText");
    recordPlugin(&P::signalSipCallWithWav, "signalSipCallWithWav");
    recordPlugin(&P::signalSipHangup, "signalSipHangup");
    recordPlugin(&P::signalSipPlayText, "signalSipPlayText");
    recordPlugin(&P::signalSipPlayWav, "signalSipPlayWav");
}
