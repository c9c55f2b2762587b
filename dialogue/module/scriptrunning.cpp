// The robot's scripts as the module starts and follows them.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QPointer>
#include <QTimer>

// These two script names are the only ones startActionScript accepts while navigating.
const QString VelkaronDialogModulePrivate::ActuatorDownScript = QStringLiteral("act_down");
const QString VelkaronDialogModulePrivate::ObstacleScript = QStringLiteral("face");

// Returns true only when the host accepted the script. Navigating with any other name, an empty
// name (which cancels a running script), a script already running, or an empty property list from
// the host all give false. The QString argument is not used.
bool VelkaronDialogModule::startActionScript(const QString &name, QString &)
{
    Q_D(VelkaronDialogModule);
    velkaron::addLog(QStringLiteral("try to start script '%1', drive topint? %2")
                         .arg(name)
                         .arg(d->navigating ? 1 : 0));
    // Example: while navigating, "face" and "act_down" pass on, but "head_reset" is refused at
    // once.
    if (d->navigating && name != d->ObstacleScript && name != d->ActuatorDownScript)
        return false;
    if (name.isEmpty()) {
        if (d->script_running) {
            d->cancelRunningScript();
            velkaron::addLog(QStringLiteral("cancel script"));
        }
        return false;
    }
    if (d->script_running)
        return false;
    if (d->actuator_down && name == d->ActuatorDownScript)
        setScriptEnd();

    // The name goes to the host as it is.
    const QStringList properties = signalScriptStart(name);
    if (properties.isEmpty())
        return false;
    d->script_running = true;
    d->current_script = name;
    // A script started for an obstacle never counts as started inside an interaction, so its end
    // does not restart one.
    d->script_started_in_interaction = d->obstacle_script_running ? false : d->in_interaction;
    // A "play" property marks the script as having audio until it ends or is cancelled.
    d->script_with_audio = properties.contains(QStringLiteral("play"));
    // Any other accepted script means the actuator can no longer be assumed down; only act_down
    // keeps or sets that state.
    if (name != d->ActuatorDownScript)
        d->actuator_down = false;
    velkaron::addLog(QStringLiteral("script_name %1").arg(name));
    return true;
}

void VelkaronDialogModulePrivate::cancelRunningScript()
{
    Q_Q(VelkaronDialogModule);
    // signalScriptCancel is emitted even when nothing runs. Only a running script releases actions
    // waiting for its end.
    const bool running = script_running;
    script_running = false;
    if (running)
        script_with_audio = false;
    emit q->signalScriptCancel();
    if (running)
        endWaits(ActionWait::ScriptEnd);
}

void VelkaronDialogModulePrivate::lowerActuator()
{
    Q_Q(VelkaronDialogModule);
    // Skipped when already down or during remote speech; startActionScript may still refuse if
    // another script is running.
    if (actuator_down || remote_speech)
        return;
    velkaron::addLog(QStringLiteral("actuator down"));
    QString text;
    q->startActionScript(ActuatorDownScript, text);
}

void VelkaronDialogModule::setScriptEnd()
{
    Q_D(VelkaronDialogModule);
    qDebug() << "Script ended" << d->script_running;
    // A second end report for the same script is ignored here.
    if (!d->script_running)
        return;
    velkaron::addLog(QStringLiteral("Script ended"));
    // After act_down ends the actuator is down; after any other script it is not.
    d->actuator_down = d->current_script == d->ActuatorDownScript;
    d->script_running = false;
    d->script_with_audio = false;
    d->is_wait_answer = false;
    emit signalHeadEnable(!d->remote_speech);

    // resumeAfterObstacle and endWaits can lead to this module being destroyed. The guard stops
    // any use of the private data after that.
    const QPointer<VelkaronDialogModule> self(this);
    if (d->drive_mode == DriveMode::AUTO && !d->in_interaction && d->obstacle_script_running) {
        resumeAfterObstacle();
        if (!self)
            return;
    }
    d->obstacle_script_running = false;

    // The queue's script: the queue goes on.
    if (d->endWaits(ActionWait::ScriptEnd) || !self)
        return;

    // An interaction that ended while the script ran ends now; one that is over is never
    // started again.
    if (!d->in_interaction) {
        // Example: a script started during an interaction that ended meanwhile (in_interaction
        // false) closes it now. A script started outside one is closed in any case.
        if (d->finish_interaction_pending || !d->script_started_in_interaction)
            setInteraction(false);
    } else if (d->script_started_in_interaction) {
        setInteraction(true);
    }
}

void VelkaronDialogModule::slotHeadResetTimeout()
{
    Q_D(VelkaronDialogModule);
    qDebug() << "slotHeadResetTimeout" << (d->head_reset_done ? "true" : "false");
    // Alternates on successive timeouts: a successful head_reset start sets the flag, and the next
    // timeout only clears it. The call after that tries again.
    if (!d->head_reset_done && !d->remote_speech) {
        QString text;
        d->head_reset_done = startActionScript(QStringLiteral("head_reset"), text);
    } else {
        d->head_reset_done = false;
    }
}
