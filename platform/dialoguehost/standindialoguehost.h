#pragma once

#include "standinanswerbase.h"
#include "standincalls.h"
#include "standininteractionservice.h"
#include "standinmacrosreplacer.h"
#include "standinnavigation.h"
#include "standinscriptrunner.h"
#include "standinttsservice.h"
#include "standinusersdatabase.h"
#include <qtappframe/iapplicationmanager.h>

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

class ApplicationManager;
class PluginInterface;
class VelkaronDialogModule;

/*
 * The robot's side of the dialogue module, for tests and the stand-in host: it injects the
 * stand-in speech service, users database and macros replacer, connects directly to every
 * signal of the module and records each emission, with its arguments, in the order the
 * emissions began (a signal sent from inside another one comes after it).
 *
 * It answers the signals that return a value as a host does:
 * - signalSysParameter and signalAppParameter: the value set for the key, else the default
 *   passed with it (or, when told so, an invalid value as from a host that stores nothing);
 * - signalTTSStart: the speech service's job id. The service's start and end of each job come
 *   back through setTTSProcess (the start possibly from inside signalTTSStart, when the
 *   service is told so);
 * - signalGetReplica, signalGetAppReplica, signalAnswersCompare: the answer base, which also
 *   takes signalAnswersQuery and signalAnswersAnchor(ID) and gives its answers to
 *   setAnswerResult;
 * - signalScriptStart: the script runner's property list (empty: not started); the end of a
 *   script comes back through setScriptEnd, and signalScriptCancel goes to the runner;
 * - signalStartApp: whether the application manager set here has that application (false
 *   without a manager).
 * signalTTSCancel and signalTTSContinue go to the speech service. The interaction service's
 * start and end go to setInteraction; the module's updateInteractions and finishInteractions
 * go to its update and finish. signalDrivePoint, signalDrivePause and signalDriveMode go to
 * the navigation, whose drive statuses, mode changes, obstacles and battery states come back
 * through setDriveStatus, setDriveMode, setFindFrontObstacle and setBatteryLow (it knows no
 * point until its map is loaded).
 *
 * The running application's plugin asks the robot through request signals of the same names:
 * attached, every one of them is recorded in requests() in the same way and answered by the
 * same stand-ins as the module's (the speech service, the answer base, the script runner, the
 * interaction service); of the rest, those that return a value return the default (false, a
 * null picture) and the array forms of the replica requests the one replica as a list.
 *
 * To act inside an emission, attach a reaction to it in emissions() or requests() (onCall);
 * it runs after the emission is recorded and before it is answered. Stand-ins of further
 * robot parts are wired where the signals they serve are connected, in connectModule and
 * connectPlugin.
 */
class StandinDialogueHost : public QObject
{
    Q_OBJECT

public:
    enum class UnknownSettings { Default, Invalid };

    explicit StandinDialogueHost(QObject *parent = nullptr);
    ~StandinDialogueHost() override;

    // One module at a time; attaching another leaves the first unconnected.
    void attach(VelkaronDialogModule *module);
    VelkaronDialogModule *module() const;
    // One plugin at a time, beside the module; attaching another leaves the first unconnected.
    void attachPlugin(PluginInterface *plugin);
    // Registers the macros replacer and the users database in the manager, as a host shares
    // its services: a plugin initialised with it uses the module's.
    void installServices(ApplicationManager &manager) const;

    void setSetting(const QString &key, const QVariant &value);
    void removeSetting(const QString &key);
    void setUnknownSettings(UnknownSettings answer);

    void setApplications(const QSharedPointer<IApplicationManager> &manager);

    StandinTTSService &speech() const { return *m_speech; }
    StandinUsersDatabase &users() const { return *m_users; }
    StandinMacrosReplacer &macros() const { return *m_macros; }
    StandinAnswerBase &answers() const { return *m_answers; }
    StandinInteractionService &interaction() const { return *m_interaction; }
    StandinScriptRunner &scripts() const { return *m_scripts; }
    StandinNavigation &navigation() const { return *m_navigation; }
    StandinCalls &emissions() const { return m_emissions; }
    StandinCalls &requests() const { return m_requests; }

private:
    void connectModule();
    void connectPlugin();
    // The requests the module and the plugin share, recorded in the log and answered by the
    // stand-ins.
    template<typename Sender> void connectServices(Sender *sender, StandinCalls &log);
    template<typename... Args>
    static void record(StandinCalls &log, const char *name, const Args &...arguments);
    template<typename... Args> void record(const char *name, const Args &...arguments);
    template<typename Sender, typename... Args>
    void recordSignal(
        Sender *sender, void (Sender::*signal)(Args...), const char *name, StandinCalls &log);
    template<typename... Args>
    void recordSignal(void (VelkaronDialogModule::*signal)(Args...), const char *name);

    QVariant setting(const QString &key, const QVariant &defaultValue) const;
    bool startApplication(const QString &name) const;

    QPointer<VelkaronDialogModule> m_module;
    QPointer<PluginInterface> m_plugin;
    QSharedPointer<StandinTTSService> m_speech;
    QSharedPointer<StandinUsersDatabase> m_users;
    QSharedPointer<StandinMacrosReplacer> m_macros;
    StandinAnswerBase *m_answers;
    StandinInteractionService *m_interaction;
    StandinScriptRunner *m_scripts;
    StandinNavigation *m_navigation;
    QSharedPointer<IApplicationManager> m_applications;
    mutable StandinCalls m_emissions;
    mutable StandinCalls m_requests;

    QMap<QString, QVariant> m_settings;
    UnknownSettings m_unknownSettings = UnknownSettings::Default;
};
