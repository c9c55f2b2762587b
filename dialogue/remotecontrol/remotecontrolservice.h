#pragma once

#include "dialogmodule_export.h"
#include <qtvelkaron/action.h>
#include <qtvelkaron/answer.h>

#include <QObject>

#include <memory>

class PluginInterface;
class RemoteControlServicePrivate;
class VelkaronDialogModule;

/*
 * A remote operator's takeover of the robot, of two independent kinds: remote speech and
 * teleoperation (moderation and driving). While any kind is on, the dialogue module's head
 * motion and hand gestures no longer reach the plugin, promotion is paused and the head is
 * off. Teleoperation turning on saves the drive mode (unless one is saved) and asks for
 * MANUAL; the service turning fully off asks for the saved mode again, whichever kind ended
 * last. While moderating, ordinary answers are held back: only the operator's get through.
 *
 * It is no network service: it listens on nothing and trusts its caller. The host gives
 * answers the operator's source number 9 only when they come from its authenticated
 * operator channel, and passes to parseAction only that channel's teleop actions, never the
 * dialogue module's signalTeleopAction of replicas (which pages can send). The module's
 * remote-speech state is the host's to set (setRemoteSpeech), for instance on
 * enabledChanged.
 *
 * Before init, and once the plugin or the module is destroyed, the service keeps its state
 * and signals and touches neither.
 */
class DIALOGMODULE_EXPORT RemoteControlService : public QObject
{
    Q_OBJECT

public:
    enum Type : quint8 {
        RemoteSpeech = 0,
        Teleop = 1,
    };
    Q_ENUM(Type)

    explicit RemoteControlService(QObject *parent = nullptr);
    ~RemoteControlService() override;

    // Links the module's signalHandRandom and signalHeadEnable to the plugin's; the host must
    // not connect those two itself.
    void init(PluginInterface *plugin, VelkaronDialogModule *module);

    // Any kind on.
    bool isEnabled() const;
    void setEnabled(const RemoteControlService::Type &type, const bool &state);
    bool isModerating() const;
    void setModerating(const bool &state);

    // A teleop action's "args": "call" arms the operator call, "moderating" starts
    // moderation, "start" turns teleoperation on, anything else off.
    void parseAction(const Action &action);
    // Takes the teleop actions out of the answer's replica (shared with the caller's answer),
    // carries them out and gives the answer to processAnswer, unless moderation holds it.
    void setAnswer(const AnswerPtr &answer);

signals:
    void enabledChanged(bool state);
    void enabledChanged(RemoteControlService::Type type, bool state);
    void processAnswer(AnswerPtr answer);

protected:
    RemoteControlService(RemoteControlServicePrivate &dd, QObject *parent);

    std::unique_ptr<RemoteControlServicePrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(RemoteControlService)
};
