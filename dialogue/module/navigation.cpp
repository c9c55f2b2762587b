// Navigation points and driving.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>

#include <optional>

namespace {

// Upper bound for a point number: with -1 as the lowest, every accepted number fits the unsigned
// short that signalDrivePoint carries, except that -1 never reaches it.
constexpr int highestPoint = 32767;

// Builds a JSON key from a Latin-1 literal.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The number a point text names: a whole number in 0-32767, or -1 for "no drive". Any other
// text names no point; it is never narrowed or read as 0.
std::optional<int> pointNumber(const QString &text)
{
    // Leading and trailing blanks are dropped first. For example, " 12 " gives 12, while "12a", ""
    // and "40000" give no point.
    bool whole = false;
    const int number = text.trimmed().toInt(&whole, 10);
    if (!whole || number < -1 || number > highestPoint)
        return std::nullopt;
    return number;
}

// One entry of a non-empty array, picked at random.
QJsonObject anyEntry(const QJsonArray &entries)
{
    // bounded(n) gives an index in 0..n-1. Both callers check that the array is not empty first.
    return entries.at(QRandomGenerator::global()->bounded(entries.size())).toObject();
}

// A script action, or a replica action whose data "type" is "text". When such an action is among a
// point's start actions, the drive waits for the actions instead of starting at once.
bool holdsTheDrive(const Action &action)
{
    return action.type() == Action::ScriptAction
        || (action.type() == Action::ReplicaAction
            && action.data().value(key("type")).toString() == QLatin1String("text"));
}

} // namespace

// Cleared first, so a failed load leaves no points, and navigateTo then does nothing.
void VelkaronDialogModulePrivate::loadNavigationPoints()
{
    navigation_points = QJsonArray();
    QJsonDocument map;
    if (!velkaron::loadJson(
            Locations::path(Locations::Resources) + QStringLiteral("/map.json"), &map))
        return;
    const QJsonValue points = map.object().value(key("points"));
    if (points.isArray())
        navigation_points = points.toArray();
    else
        qWarning() << "map.json has no array \"points\": no navigation points";
}

// Linear search that returns the first object whose "id" is a JSON number equal to id. A string
// "3" does not match 3. Entries that are not objects, or that have no numeric id, are skipped.
std::optional<QJsonObject> VelkaronDialogModulePrivate::navigationPoint(int id) const
{
    for (const QJsonValue &point : navigation_points) {
        const QJsonValue pointId = point.toObject().value(key("id"));
        if (point.isObject() && pointId.isDouble() && pointId.toDouble() == id)
            return point.toObject();
    }
    return std::nullopt;
}

// Builds the replica spoken on arrival from one random entry of the point's "text_finish" array.
void VelkaronDialogModulePrivate::prepareArrival(const QJsonObject &point)
{
    // A new one for every drive: the replica of the last arrival may still be queued or be
    // the one a "{repeat}" stands for.
    navigation_replica = ReplicaPtr::create();
    navigation_replica->setType(Replica::NavigationPoint);
    const QJsonValue finish = point.value(key("text_finish"));
    // Without a non-empty "text_finish", point_speech is false and arrive says and does nothing
    // for the point.
    point_speech = finish.isArray() && !finish.toArray().isEmpty();
    if (!point_speech)
        return;
    const QJsonObject entry = anyEntry(finish.toArray());
    navigation_replica->setAnchor(
        ID(static_cast<unsigned>(qMax(0, entry.value(key("anchor")).toInt())), QUuid()));
    navigation_replica->setText(entry.value(key("text")).toString());
    navigation_replica->setActions(entry.value(key("action")).toString());
    navigation_replica->setUrl(entry.value(key("url")).toString());
    // A missing animation reads as 0.
    navigation_replica->setAnimation(Animation(entry.value(key("animation")).toInt()));
}

// The text is an out-parameter. It is filled from the point only when the caller left it empty, or
// with the "unknown point" answer. queueHead is true only when a navigation action at the queue
// head asked for this drive.
void VelkaronDialogModulePrivate::navigateTo(const QString &point, QString &text, bool queueHead)
{
    Q_Q(VelkaronDialogModule);
    // Off, manual mode, no points or "-1" return silently. Text that names no point passes this
    // check and gets the unknown-point answer below.
    const std::optional<int> id = pointNumber(point);
    if (!use_navigation || drive_mode == DriveMode::MANUAL || navigation_points.isEmpty()
        || id == -1)
        return;
    const std::optional<QJsonObject> found = id ? navigationPoint(*id) : std::nullopt;
    if (!found) {
        text = VelkaronDialogModule::tr("Я пока не знаю где это");
        velkaron::addLog(QStringLiteral("unknown point '%1' to move").arg(point));
        return;
    }

    target_point = *id;
    qDebug() << "startActionNavigation() " << *id;
    drive_after_actions = false;
    // Before the start actions run: a drive they start makes its own arrival.
    prepareArrival(*found);

    // Snapshot to tell whether the action queue was reset while the start actions were announced.
    const int generation = actions_generation;
    bool queueStartedTheDrive = false;
    const QJsonValue start = found->value(key("text_start"));
    if (start.isArray() && !start.toArray().isEmpty()) {
        const QJsonObject entry = anyEntry(start.toArray());
        if (text.isEmpty())
            text = entry.value(key("text")).toString();
        Replica parsed;
        parsed.setActions(entry.value(key("action")).toString());
        const QList<Action> startActions = parsed.actions();
        // The drive stays paused while the start actions run.
        drive_paused = true;
        // The emits below may destroy the module, so every step after one checks self.
        const QPointer<VelkaronDialogModule> self(q);
        for (const Action &action : startActions) {
            if (holdsTheDrive(action))
                drive_after_actions = true;
            // Each start action is queued. User and teleop actions are also announced at once.
            actions.append(action);
            if (action.type() == Action::UserAction)
                emit q->signalUserAction(action);
            else if (action.type() == Action::TeleopAction)
                emit q->signalTeleopAction(action);
        }
        if (!self)
            return;
        if (!startActions.isEmpty()) {
            // Only the navigation action that asked for this drive gives way; any other head
            // is the start actions' or the queue's own.
            if (queueHead && actions_generation == generation)
                removeHeadAction();
            // Taken before processActions. If processActions clears drive_after_actions, an action
            // started the drive itself, and it must not be started a second time below.
            const bool driveWaits = drive_after_actions;
            q->processActions();
            if (!self)
                return;
            queueStartedTheDrive = driveWaits && !drive_after_actions;
        }
    } else if (text.isEmpty()) {
        // A "text_start" that is not an array is used as plain text. A non-string value gives
        // empty text.
        text = start.toString();
    }

    // Checked again because callbacks may have turned navigation off or reloaded the points.
    if (use_navigation && !navigation_points.isEmpty() && !drive_after_actions
        && !queueStartedTheDrive)
        startDrive();
}

// Speaks whatever navigateTo left in text, including the unknown-point answer, unless the module
// was destroyed.
void VelkaronDialogModulePrivate::navigateAndSpeak(int point)
{
    Q_Q(VelkaronDialogModule);
    QString text;
    const QPointer<VelkaronDialogModule> self(q);
    navigateTo(QString::number(point), text, false);
    if (self)
        q->speakThis(text, false, false, ID(0, QUuid()), Replica::DefaultType);
}

// Unpauses first and then sends the point. Both emits may destroy the module.
void VelkaronDialogModulePrivate::startDrive()
{
    Q_Q(VelkaronDialogModule);
    velkaron::addLog(QStringLiteral("Start drive to point: %1").arg(target_point));
    drive_paused = false;
    const QPointer<VelkaronDialogModule> self(q);
    emit q->signalDrivePause(false);
    if (!self)
        return;
    navigating = true;
    at_point = false;
    emit q->signalDrivePoint(static_cast<unsigned short>(target_point));
}

// Runs the finish replica of the drive that just ended and, on low battery at point 0, shuts the
// machine down.
void VelkaronDialogModulePrivate::arrive(int point)
{
    Q_Q(VelkaronDialogModule);
    // This drive's own: a finish action that starts the next drive builds the next one.
    const ReplicaPtr replica = navigation_replica;
    if (point_speech && replica) {
        // Queued actions are dropped before the finish actions take their place.
        clearActions();
        const ID pointAnchor = replica->anchor();
        // Anchor 0 and the default anchor are not announced.
        if (pointAnchor.id() != 0 && pointAnchor != default_anchor)
            emit q->signalAnswersAnchor(pointAnchor);
        velkaron::addLog(QStringLiteral(">>> MovementStatus::FINISH"));
        const QString line(36, QLatin1Char('-'));
        qDebug().noquote() << line;
        qDebug() << *replica;
        qDebug().noquote() << line;
        const QList<Action> finishActions = replica->actions();
        // A script among the finish actions keeps the drive paused.
        for (const Action &action : finishActions) {
            if (action.type() == Action::ScriptAction)
                drive_paused = true;
        }
        const QPointer<VelkaronDialogModule> self(q);
        // If stop runs during processReplica, stop_generation changes and the remaining finish
        // actions are not queued.
        const int stops = stop_generation;
        // It carries out the first action and announces every user and teleop action.
        q->processReplica(replica, false);
        if (!self)
            return;
        if (stop_generation == stops && !finishActions.isEmpty()) {
            // mid(1): processReplica already carried out the first action.
            actions.append(finishActions.mid(1));
            q->processActions();
            if (!self)
                return;
        }
    }
    // Checked after every arrival, with or without point speech.
    if (battery_state == BatteryState::CRITICAL && point == 0) {
        velkaron::addLog(QStringLiteral("!!! SHUTDOWN !!!"));
        velkaron::exec(QStringLiteral("sudo shutdown -h now"));
    }
}

// Points are reloaded on every enable. Disabling keeps them, but every use also checks
// use_navigation.
void VelkaronDialogModule::setUseNavigation(const bool &use)
{
    Q_D(VelkaronDialogModule);
    d->use_navigation = use;
    if (use)
        d->loadNavigationPoints();
}

// queueHead is false here, so no queued action is removed.
void VelkaronDialogModule::startActionNavigation(const short &id, QString &text)
{
    Q_D(VelkaronDialogModule);
    d->navigateTo(QString::number(id), text, false);
}

// Only two transitions act: AUTO to MANUAL drops the queued actions, and MANUAL to AUTO resumes.
// Any other change, including the same mode twice, only records the mode.
void VelkaronDialogModule::setDriveMode(const DriveMode &mode)
{
    Q_D(VelkaronDialogModule);
    d->prev_drive_mode = d->drive_mode;
    d->drive_mode = mode;
    velkaron::addLog(QStringLiteral("drive mode: %1").arg(int(mode)));

    if (mode == DriveMode::MANUAL && d->prev_drive_mode == DriveMode::AUTO) {
        d->clearActions();
        return;
    }
    if (mode != DriveMode::AUTO || d->prev_drive_mode != DriveMode::MANUAL)
        return;

    const QPointer<VelkaronDialogModule> self(this);
    // Without navigation the drive is unpaused, except during an interaction. The actuator-down
    // script runs after cancelling any current script, unless the actuator is already down or
    // speech is remote.
    if (!d->use_navigation) {
        if (d->in_interaction)
            return;
        d->drive_paused = false;
        emit signalDrivePause(false);
        if (!self)
            return;
        velkaron::addLog(QStringLiteral("setDriveMode. start drive"));
        if (!d->actuator_down && !d->remote_speech) {
            velkaron::addLog(QStringLiteral("actuator down"));
            d->cancelRunningScript();
            if (!self)
                return;
            QString text;
            startActionScript(d->ActuatorDownScript, text);
        }
        return;
    }

    d->cancelRunningScript();
    if (!self)
        return;
    // A missing target becomes the main point, and the drive below always goes to the main point.
    if (d->target_point == 0)
        d->target_point = d->id_main_point;
    d->navigateAndSpeak(d->id_main_point);
}

void VelkaronDialogModule::setDriveStatus(const MovementStatus &status)
{
    Q_D(VelkaronDialogModule);
    d->movement_status = status;
    velkaron::addLog(QStringLiteral("drive status: %1").arg(int(status)));
    switch (status) {
    case MovementStatus::START:
        d->navigating = true;
        d->at_point = false;
        // at_main_point is cleared only when the drive heads somewhere else.
        if (d->target_point != d->id_main_point)
            d->at_main_point = false;
        break;
    case MovementStatus::IDLE:
    case MovementStatus::STOP:
        d->navigating = false;
        d->at_point = false;
        break;
    case MovementStatus::FINISH:
        // Any drive that started counts, the host's own too.
        if (!d->navigating)
            break;
        // Only a drive that was marked as started (by START or startDrive) turns into an arrival.
        d->navigating = false;
        d->at_point = true;
        if (d->target_point == d->id_main_point)
            d->at_main_point = true;
        // Arrival speech and actions run only in automatic mode with navigation on.
        if (d->use_navigation && d->drive_mode == DriveMode::AUTO) {
            const QPointer<VelkaronDialogModule> self(this);
            d->arrive(d->target_point);
            if (!self)
                return;
        }
        break;
    default:
        break;
    }
    // An interaction end that setInteraction deferred is retried after every status.
    if (!d->in_interaction && d->finish_interaction_pending)
        setInteraction(false);
}

void VelkaronDialogModule::startNavigationSpeech()
{ }

void VelkaronDialogModule::setFindFrontObstacle()
{
    Q_D(VelkaronDialogModule);
    if (!d->process_front_obstacle) {
        // The drive goes on as if the obstacle's script had ended; a script of the module's
        // own that runs now is not taken for it.
        if (d->script_running) {
            velkaron::addLog(QStringLiteral("setFindFrontObstacle. a script runs: nothing to do"));
            return;
        }
        // Marks the obstacle script as running so that setScriptEnd treats this as the obstacle
        // script ending.
        d->script_running = true;
        d->obstacle_script_running = true;
        d->current_script = d->ObstacleScript;
        setScriptEnd();
        return;
    }

    velkaron::addLog(QStringLiteral("setFace |%1|%2|%3|")
                         .arg(logFlag(d->obstacle_script_running),
                             logFlag(d->present_users.isEmpty()), logFlag(d->in_interaction)));
    // Ignored while the obstacle script already runs or people are present.
    if (d->obstacle_script_running || !d->present_users.isEmpty())
        return;
    const QPointer<VelkaronDialogModule> self(this);
    if (d->drive_mode == DriveMode::AUTO) {
        d->drive_paused = true;
        emit signalDrivePause(true);
        if (!self)
            return;
        velkaron::addLog(QStringLiteral("setFindFrontObstacle. pause drive"));
    }
    if (d->script_running && d->actuator_down) {
        // Counts as ended: the host reports no end of a cancelled script.
        d->cancelRunningScript();
        if (!self)
            return;
    }
    QString text;
    const bool started = startActionScript(d->ObstacleScript, text);
    if (!self)
        return;
    // If the script did not start, the interaction is ended, which resumes the drive when no
    // interaction is on.
    if (started)
        d->obstacle_script_running = true;
    else if (!d->in_interaction)
        setInteraction(false);
}

// Unpauses the drive, lowers the actuator, and goes on towards the target when the actuator is
// down.
void VelkaronDialogModule::resumeAfterObstacle()
{
    Q_D(VelkaronDialogModule);
    const QPointer<VelkaronDialogModule> self(this);
    d->drive_paused = false;
    emit signalDrivePause(false);
    if (!self)
        return;
    d->lowerActuator();
    if (!self)
        return;
    qDebug() << "setScriptEnd" << d->actuator_down;
    // The script that ended was "act_down": the drive goes on.
    if (!d->actuator_down)
        return;
    d->drive_paused = false;
    emit signalDrivePause(false);
    if (!self)
        return;
    // Driving resumes only when not already driving, with a target, and away from the main point.
    // back_to_main_point replaces the target with the main point.
    if (d->use_navigation && !d->navigating && d->target_point != 0 && !d->at_main_point) {
        velkaron::addLog(QStringLiteral("updateInterations. navigation to point"));
        if (d->back_to_main_point)
            d->target_point = d->id_main_point;
        d->navigateAndSpeak(d->target_point);
        if (!self)
            return;
    } else if (d->at_main_point) {
        velkaron::addLog(QStringLiteral("updateInterations. alredy in main point."));
    }
    velkaron::addLog(QStringLiteral("updateInterations. start drive"));
}
