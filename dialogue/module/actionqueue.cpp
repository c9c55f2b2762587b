// The action queue and what its actions wait for.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QPointer>
#include <QTimer>

// Keeps an ordered queue of actions, carries out its head through processActions, and tracks what
// the head and replica speech wait for before the queue may advance. A wait is held either as the
// single head wait or in the replica wait list, and actions_running mirrors whether any of them
// exists. endWaits, settleSpeechWait and retryQueuedScript remove waits as events arrive and call
// processActions again. Each change to the queue bumps actions_generation, so a running loop can
// tell that a nested call already removed the head. setActionsAside and restoreSavedActions park
// the queue and its head wait during an interaction, and endWaits applies events to the parked
// head as well.
void VelkaronDialogModulePrivate::removeHeadAction()
{
    if (!actions.isEmpty())
        actions.removeFirst();
    head_wait.reset();
    script_retry_timer->stop();
    // Bumping the generation lets an outer processActions loop see that the head it ran is already
    // gone, so it does not remove the next action too.
    ++actions_generation;
    updateActionsRunning();
}

void VelkaronDialogModulePrivate::clearActions()
{
    actions.clear();
    head_wait.reset();
    script_retry_timer->stop();
    ++actions_generation;
    updateActionsRunning();
    stopUnusedSleepTimer();
}

void VelkaronDialogModulePrivate::setActionsAside()
{
    if (actions.isEmpty())
        return;
    // The queue is copied before clearActions empties it; the head's wait is kept apart so the
    // restored head goes on waiting instead of being carried out again.
    saved_actions = actions;
    // A refused script tried again would start during the interaction; it is carried out
    // anew when the queue comes back.
    saved_head_wait.reset();
    if (head_wait && head_wait->event != ActionWait::ScriptStart)
        saved_head_wait = head_wait;
    clearActions();
}

void VelkaronDialogModulePrivate::restoreSavedActions()
{
    // The current queue is overwritten, so actions queued while it was aside do not survive; if
    // nothing was set aside, the queue ends up empty.
    actions = saved_actions;
    head_wait = saved_head_wait;
    saved_actions.clear();
    saved_head_wait.reset();
    script_retry_timer->stop();
    ++actions_generation;
    updateActionsRunning();
    stopUnusedSleepTimer();
}

void VelkaronDialogModulePrivate::updateActionsRunning()
{
    // The saved head wait does not count, so a parked queue never blocks the queue that replaced
    // it.
    actions_running = head_wait.has_value() || !replica_waits.isEmpty();
}

bool VelkaronDialogModulePrivate::hasWait(ActionWait::Event event) const
{
    if ((head_wait && head_wait->event == event)
        || (saved_head_wait && saved_head_wait->event == event))
        return true;
    for (const ActionWait &wait : replica_waits) {
        if (wait.event == event)
            return true;
    }
    return false;
}

void VelkaronDialogModulePrivate::dropAllWaits()
{
    head_wait.reset();
    saved_head_wait.reset();
    replica_waits.clear();
    script_retry_timer->stop();
    action_sleep_timer->stop();
    updateActionsRunning();
}

void VelkaronDialogModulePrivate::stopUnusedSleepTimer()
{
    if (!hasWait(ActionWait::SleepEnd))
        action_sleep_timer->stop();
}

void VelkaronDialogModulePrivate::beginWait(bool queueHead, const ActionWait &wait)
{
    if (queueHead)
        head_wait = wait;
    else
        replica_waits.append(wait);
    updateActionsRunning();
}

bool VelkaronDialogModulePrivate::endWaits(ActionWait::Event event, const QUuid &speech)
{
    Q_Q(VelkaronDialogModule);
    // SpeechEnd waits end only for their own speech id, and a null id ends none, so a speech wait
    // that settleSpeechWait has not bound yet survives; other events match by kind alone. Example:
    // endWaits(SpeechEnd, QUuid()) removes nothing.
    const auto ends = [event, &speech](const ActionWait &wait) {
        return wait.event == event
            && (event != ActionWait::SpeechEnd || (!speech.isNull() && wait.speech == speech));
    };
    bool replicaWaitEnded = false;
    for (int index = replica_waits.size() - 1; index >= 0; --index) {
        if (ends(replica_waits.at(index))) {
            replica_waits.removeAt(index);
            replicaWaitEnded = true;
        }
    }
    // The parked head's wait ended, so its action is done and leaves the saved queue; restoring
    // later resumes at the next action.
    if (saved_head_wait && ends(*saved_head_wait)) {
        saved_head_wait.reset();
        if (!saved_actions.isEmpty())
            saved_actions.removeFirst();
    }
    const bool headWaitEnded = head_wait && ends(*head_wait);
    if (headWaitEnded)
        removeHeadAction();
    updateActionsRunning();

    if (headWaitEnded || (replicaWaitEnded && !actions.isEmpty()))
        q->processActions();
    return headWaitEnded;
}

void VelkaronDialogModulePrivate::settleSpeechWait(bool queueHead, const QString &spoken)
{
    Q_Q(VelkaronDialogModule);
    std::optional<ActionWait> *slot = nullptr;
    int replicaIndex = -1;
    if (queueHead) {
        if (head_wait && head_wait->event == ActionWait::SpeechEnd && head_wait->speech.isNull())
            slot = &head_wait;
    } else {
        for (int index = replica_waits.size() - 1; index >= 0 && replicaIndex < 0; --index) {
            const ActionWait &wait = replica_waits.at(index);
            if (wait.event == ActionWait::SpeechEnd && wait.speech.isNull())
                replicaIndex = index;
        }
    }
    if (!slot && replicaIndex < 0)
        return;

    // The wait is bound to the current speech so that its end report reaches endWaits; with
    // nothing spoken, no id, or an id whose end was already reported, no report would come.
    if (!spoken.isEmpty() && !speech_uuid.isNull() && speech_uuid != last_ended_speech) {
        if (slot)
            (*slot)->speech = speech_uuid;
        else
            replica_waits[replicaIndex].speech = speech_uuid;
        return;
    }
    // No end report will come for it.
    if (slot) {
        slot->reset();
        updateActionsRunning();
        return;
    }
    replica_waits.removeAt(replicaIndex);
    updateActionsRunning();
    if (!actions.isEmpty())
        q->processActions();
}

void VelkaronDialogModulePrivate::retryQueuedScript()
{
    Q_Q(VelkaronDialogModule);
    if (!head_wait || head_wait->event != ActionWait::ScriptStart)
        return;
    if (actions_busy) {
        script_retry_timer->start();
        return;
    }
    head_wait.reset();
    updateActionsRunning();
    // The head is carried out anew, and waits or is tried again as the first time.
    q->processActions();
}

void VelkaronDialogModule::processActions()
{
    Q_D(VelkaronDialogModule);
    // Nested calls made by actions return here; the outer loop picks up their changes through
    // actions_running and actions_generation.
    if (d->actions_busy)
        return;
    d->actions_busy = true;
    // checkAction may destroy or stop the module; the pointer and stop count captured here let the
    // loop return without touching it further.
    const QPointer<VelkaronDialogModule> self(this);
    const int stops = d->stop_generation;

    while (!d->actions.isEmpty()) {
        QString types;
        for (const Action &action : qAsConst(d->actions))
            types += QString::number(int(action.type())) + QLatin1Char(' ');
        if (d->actions_running) {
            qDebug() << "processActions() " << types << d->actions_running << d->drive_paused;
            d->actions_busy = false;
            return;
        }

        const Action head = d->actions.first();
        const int generation = d->actions_generation;
        if (head.type() == Action::ScriptAction)
            d->drive_paused = true;
        QString text;
        checkAction(head, text, true);
        if (!self || d->stop_generation != stops)
            return;
        speakThis(text, false, false, ID(0, QUuid()), Replica::DefaultType);
        // An unbound head speech wait is tied to this speech here, or dropped when no end report
        // will come.
        d->settleSpeechWait(true, text);
        qDebug() << "processActions() " << types << d->actions_running << d->drive_paused;
        if (d->actions_running) {
            d->actions_busy = false;
            return;
        }
        // Unless a nested call took the head away already.
        if (d->actions_generation == generation)
            d->removeHeadAction();
    }
    d->actions_busy = false;

    // The drive that waited for a point's start actions.
    if (d->use_navigation && !d->navigation_points.isEmpty() && d->drive_after_actions) {
        d->drive_after_actions = false;
        d->startDrive();
    }
}

void VelkaronDialogModule::slotActionSleep()
{
    Q_D(VelkaronDialogModule);
    d->endWaits(ActionWait::SleepEnd);
}
