#pragma once

#include "standinanswerbase.h"
#include "standincalls.h"
#include "standinmacrosreplacer.h"
#include "standinttsservice.h"
#include "standinusersdatabase.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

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
 *   back through setTTSProcess; the start may also be reported from inside signalTTSStart,
 *   before the id is returned;
 * - signalGetReplica, signalGetAppReplica, signalAnswersCompare: the answer base, which also
 *   takes signalAnswersQuery and signalAnswersAnchor(ID) and gives its answers to
 *   setAnswerResult;
 * - signalScriptStart: the property list set for the script (empty: not started);
 * - signalStartApp: the answer set for every application.
 * signalTTSCancel and signalTTSContinue go to the speech service.
 *
 * To act inside an emission, attach a reaction to it in emissions() (onCall); it runs after
 * the emission is recorded and before it is answered. Stand-ins of further robot parts are
 * wired where the signals they serve are connected, in connectModule.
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

    void setSetting(const QString &key, const QVariant &value);
    void removeSetting(const QString &key);
    void setUnknownSettings(UnknownSettings answer);

    void setSpeechStartInside(bool inside);
    void setScriptProperties(const QString &name, const QStringList &properties);
    void setApplicationStarts(bool starts);

    StandinTTSService &speech() const { return *m_speech; }
    StandinUsersDatabase &users() const { return *m_users; }
    StandinMacrosReplacer &macros() const { return *m_macros; }
    StandinAnswerBase &answers() const { return *m_answers; }
    StandinCalls &emissions() const { return m_emissions; }

private:
    void connectModule();
    template<typename... Args> void record(const char *name, const Args &...arguments);
    template<typename... Args>
    void recordSignal(void (VelkaronDialogModule::*signal)(Args...), const char *name);

    QVariant setting(const QString &key, const QVariant &defaultValue) const;
    QUuid startSpeech(const QString &text, bool terminate, bool publish, const ID &id,
        Replica::Type type, bool ignoreSaving);
    void reportSpeech(const QUuid &job, bool state);

    QPointer<VelkaronDialogModule> m_module;
    QSharedPointer<StandinTTSService> m_speech;
    QSharedPointer<StandinUsersDatabase> m_users;
    QSharedPointer<StandinMacrosReplacer> m_macros;
    StandinAnswerBase *m_answers;
    mutable StandinCalls m_emissions;

    QMap<QString, QVariant> m_settings;
    UnknownSettings m_unknownSettings = UnknownSettings::Default;
    bool m_speechStartInside = false;
    // Jobs whose start was reported inside signalTTSStart: the service's own report of it is
    // not passed on a second time.
    QSet<QUuid> m_startedInside;
    QHash<QString, QStringList> m_scripts;
    bool m_applicationStarts = true;
};
