#include "standindialoguehost.h"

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

void StandinDialogueHost::attach(VelkaronDialogModule *module)
{
    if (m_module)
        disconnect(m_module, nullptr, this, nullptr);
    m_module = module;
    if (!m_module)
        return;
    m_module->setTTSService(m_speech);
    m_module->setUsersDatabase(m_users);
    m_module->setMacrosReplacer(m_macros);
    connectModule();
}

VelkaronDialogModule *StandinDialogueHost::module() const
{
    return m_module;
}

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

bool StandinDialogueHost::startApplication(const QString &name) const
{
    return m_applications && m_applications->application(name);
}

template<typename... Args>
void StandinDialogueHost::record(const char *name, const Args &...arguments)
{
    m_emissions.record(QLatin1String(name), {QVariant::fromValue(arguments)...});
}

template<typename... Args>
void StandinDialogueHost::recordSignal(
    void (VelkaronDialogModule::*signal)(Args...), const char *name)
{
    connect(
        m_module, signal, this, [this, name](Args... arguments) { record(name, arguments...); },
        Qt::DirectConnection);
}

void StandinDialogueHost::connectModule()
{
    using M = VelkaronDialogModule;
    const auto direct = Qt::DirectConnection;

    recordSignal(&M::signalUserAction, "signalUserAction");
    recordSignal(&M::signalTeleopAction, "signalTeleopAction");
    recordSignal(&M::signalPromo, "signalPromo");
    recordSignal(&M::signalPromoStart, "signalPromoStart");
    recordSignal(&M::signalHaveFace, "signalHaveFace");
    connect(
        m_module, &M::signalStartApp, this,
        [this](const QString &name, const QStringList &arguments) {
            record("signalStartApp", name, arguments);
            return startApplication(name);
        },
        direct);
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
    connect(
        m_module, &M::signalTTSStart, this,
        [this](const QString &text, const bool &terminate, const bool &publish, const ID &id,
            const Replica::Type &type, const bool &ignoreSaving) {
            record("signalTTSStart", text, terminate, publish, id, int(type), ignoreSaving);
            return m_speech->start(text, terminate, publish, id, type, ignoreSaving);
        },
        direct);
    connect(
        m_module, &M::signalTTSCancel, this,
        [this] {
            record("signalTTSCancel");
            m_speech->cancel();
        },
        direct);
    connect(
        m_module, &M::signalTTSContinue, this,
        [this] {
            record("signalTTSContinue");
            m_speech->continue_speech();
        },
        direct);
    recordSignal(&M::signalASRStart, "signalASRStart");
    recordSignal(&M::signalLanguage, "signalLanguage");
    recordSignal(&M::signalUsername, "signalUsername");
    recordSignal(&M::signalUsernames, "signalUsernames");
    connect(
        m_module, &M::signalAnswersQuery, this,
        [this](const Question &question) {
            record("signalAnswersQuery", question);
            m_answers->query(question);
        },
        direct);
    connect(
        m_module, qOverload<const ID &>(&M::signalAnswersAnchor), this,
        [this](const ID &anchor) {
            record("signalAnswersAnchor", anchor);
            m_answers->setAnchor(anchor);
        },
        direct);
    recordSignal(qOverload<const QString &>(&M::signalAnswersAnchor), "signalAnswersAnchor");
    recordSignal(&M::signalAnswersReset, "signalAnswersReset");
    connect(
        m_module, &M::signalGetReplica, this,
        [this](const Replica::Type &type, const QVariant &category, const bool &useGeneral,
            const bool &useBiometry, const FaceInfo &info) {
            record("signalGetReplica", int(type), category, useGeneral, useBiometry, info);
            return m_answers->replica(type, category, useGeneral, useBiometry, info);
        },
        direct);
    connect(
        m_module, &M::signalGetAppReplica, this,
        [this](const QString &step, const QVariant &category, const bool &useGeneral,
            const bool &useBiometry, const FaceInfo &info) {
            record("signalGetAppReplica", step, category, useGeneral, useBiometry, info);
            return m_answers->appReplica(step, category, useGeneral, useBiometry, info);
        },
        direct);
    connect(
        m_module, &M::signalAnswersCompare, this,
        [this](const QString &pattern, const QString &question) {
            record("signalAnswersCompare", pattern, question);
            return m_answers->compare(pattern, question);
        },
        direct);
    recordSignal(&M::signalHandRandom, "signalHandRandom");
    recordSignal(&M::signalHeadEnable, "signalHeadEnable");
    recordSignal(&M::signalHead, "signalHead");
    recordSignal(&M::signalEyes, "signalEyes");
    recordSignal(&M::signalLed, "signalLed");
    connect(
        m_module, &M::signalScriptStart, this,
        [this](const QString &name) {
            record("signalScriptStart", name);
            return m_scripts->start(name);
        },
        direct);
    connect(
        m_module, &M::signalScriptCancel, this,
        [this] {
            record("signalScriptCancel");
            m_scripts->cancel();
        },
        direct);
    connect(
        m_module, &M::updateInteractions, this,
        [this] {
            record("updateInteractions");
            m_interaction->update();
        },
        direct);
    connect(
        m_module, &M::finishInteractions, this,
        [this] {
            record("finishInteractions");
            m_interaction->finish();
        },
        direct);
    recordSignal(&M::setInteractionTimeout, "setInteractionTimeout");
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

QVariant StandinDialogueHost::setting(const QString &key, const QVariant &defaultValue) const
{
    const auto stored = m_settings.constFind(key);
    if (stored != m_settings.constEnd())
        return *stored;
    return m_unknownSettings == UnknownSettings::Default ? defaultValue : QVariant();
}
