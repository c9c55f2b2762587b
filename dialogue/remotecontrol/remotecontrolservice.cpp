/*
 * Tracks remote control as one on-flag per kind. setEnabled compares the combined state before and
 * after each change. On a change it unlinks or relinks the module's head and hand signals to the
 * plugin, pauses or resumes promotion, and saves or restores the drive mode. setAnswer strips
 * teleop actions from an answer and runs them through parseAction, which calls setEnabled. It then
 * emits processAnswer unless moderation holds the answer. Because the host may delete the service
 * from any emission, a QPointer to it is checked afterwards.
 */
#include "remotecontrolservice.h"
#include "remotecontrolservice_p.h"

#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QTimer>

#include <utility>

namespace {

// The app that the "call" command asks the module to start.
const QString operatorCall = QStringLiteral("org.velkaron.operatorcall");

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

RemoteControlServicePrivate::~RemoteControlServicePrivate() = default;

bool RemoteControlServicePrivate::attached() const
{
    // Both are QPointers, so a destroyed plugin or module makes this false.
    return plugin && module;
}

void RemoteControlServicePrivate::link()
{
    if (!attached())
        return;
    // UniqueConnection keeps repeated calls, from init and each turn-off, from doubling the link.
    QObject::connect(module, &VelkaronDialogModule::signalHandRandom, plugin,
        &PluginInterface::signalHandRandom, Qt::UniqueConnection);
    QObject::connect(module, &VelkaronDialogModule::signalHeadEnable, plugin,
        &PluginInterface::signalHeadEnable, Qt::UniqueConnection);
}

void RemoteControlServicePrivate::unlink()
{
    if (!attached())
        return;
    // Disconnecting a link that was never made does nothing, so unlink may run at any time.
    QObject::disconnect(module, &VelkaronDialogModule::signalHandRandom, plugin,
        &PluginInterface::signalHandRandom);
    QObject::disconnect(module, &VelkaronDialogModule::signalHeadEnable, plugin,
        &PluginInterface::signalHeadEnable);
}

RemoteControlService::RemoteControlService(QObject *parent)
    : RemoteControlService(*new RemoteControlServicePrivate, parent)
{ }

RemoteControlService::RemoteControlService(RemoteControlServicePrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

RemoteControlService::~RemoteControlService() = default;

void RemoteControlService::init(PluginInterface *plugin, VelkaronDialogModule *module)
{
    Q_D(RemoteControlService);
    // Unlinks the old pair before replacing it, so that pair is not left connected.
    d->unlink();
    d->plugin = plugin;
    d->module = module;
    // While a takeover is on they stay apart.
    if (!isEnabled())
        d->link();
}

bool RemoteControlService::isEnabled() const
{
    Q_D(const RemoteControlService);
    for (const bool on : d->enabled) {
        if (on)
            return true;
    }
    return false;
}

void RemoteControlService::setEnabled(const RemoteControlService::Type &type, const bool &state)
{
    Q_D(RemoteControlService);
    const bool wasOn = isEnabled();
    // Read before the assignment, so teleop turning on is seen even while remote speech already
    // holds the service on.
    const bool teleopWasOn = d->enabled.value(Teleop);
    qDebug() << "teleop" << int(type) << flag(state) << flag(wasOn);
    d->enabled[type] = state;
    const bool isOn = isEnabled();

    // Any Teleop call, on or off, ends moderation.
    if (type == Teleop) {
        d->moderating = false;
        // Turning teleop on drops the held answer. Turning it off sends the answer after
        // ResendDelay. The timer's context is the service, so a destroyed service sends nothing.
        if (d->held_answer && isOn) {
            d->held_answer.reset();
        } else if (d->held_answer) {
            QTimer::singleShot(RemoteControlServicePrivate::ResendDelay, this, [this] {
                Q_D(RemoteControlService);
                // exchange empties the slot before emitting, so the answer goes out once. An
                // answer held after the timer was armed is the one sent.
                if (const AnswerPtr held = std::exchange(d->held_answer, AnswerPtr()))
                    emit processAnswer(held);
            });
        }
    }

    // The host may call back into the service from what it is asked here.
    const QPointer<RemoteControlService> self(this);
    // Acts only on the combined state. For example, with remote speech on, turning teleop on
    // leaves wasOn true, so no second unlink happens.
    if (isOn && !wasOn) {
        velkaron::addLog(QStringLiteral("Start remote speech"));
        if (d->attached()) {
            d->unlink();
            d->module->setPromoPaused(true);
            emit d->plugin->signalHeadEnable(false);
        }
    } else if (!isOn && wasOn) {
        velkaron::addLog(QStringLiteral("Stop remote speech"));
        if (d->attached()) {
            d->link();
            d->module->setPromoPaused(false);
            d->module->processWaitFinal(WF_STOP_WAIT);
        }
        // Rechecked because the calls into the module above can reach the host.
        if (self && d->attached())
            emit d->plugin->signalHeadEnable(true);
    }
    if (!self)
        return;

    // The drive follows teleoperation, also when remote speech had the service on already.
    if (type == Teleop && state && !teleopWasOn && d->attached()) {
        // Keeps an earlier save. Teleop off and on again while remote speech stays on would
        // otherwise save MANUAL as the mode to restore.
        if (!d->saved_drive_mode)
            d->saved_drive_mode = d->module->driveMode();
        emit d->module->signalDriveMode(DriveMode::MANUAL);
    } else if (!isOn && wasOn && d->saved_drive_mode) {
        // The saved mode is cleared even when nothing is attached, so it is never restored later
        // by mistake.
        const DriveMode saved = *std::exchange(d->saved_drive_mode, std::nullopt);
        if (d->attached())
            emit d->module->signalDriveMode(saved);
    }
    if (!self)
        return;

    // The combined signal fires only on a change; the per-kind one fires on every call, even when
    // the state is unchanged.
    if (isOn != wasOn)
        emit enabledChanged(isOn);
    if (self)
        emit enabledChanged(type, state);
}

bool RemoteControlService::isModerating() const
{
    Q_D(const RemoteControlService);
    return d->moderating;
}

void RemoteControlService::setModerating(const bool &state)
{
    Q_D(RemoteControlService);
    d->moderating = state;
}

void RemoteControlService::parseAction(const Action &action)
{
    Q_D(RemoteControlService);
    // Anything but a valid teleop action is ignored.
    if (!action.isValid() || action.type() != Action::TeleopAction)
        return;
    const QString command = action.data().value(QStringLiteral("args")).toString();
    if (command == QLatin1String("call")) {
        // Starts when the module's speech lets it.
        if (d->attached()) {
            QString text;
            d->module->startActionApp(operatorCall, QStringList(), text);
        }
    } else if (command == QLatin1String("moderating")) {
        // A repeated "moderating" command is ignored.
        if (d->moderating)
            return;
        const QPointer<RemoteControlService> self(this);
        // setEnabled clears moderating, so the flag is set only after this call.
        setEnabled(Teleop, false);
        if (!self)
            return;
        d->moderating = true;
        qDebug() << "Start moderating";
    } else {
        // A missing "args" gives an empty command, which turns teleoperation off.
        setEnabled(Teleop, command == QLatin1String("start"));
    }
}

void RemoteControlService::setAnswer(const AnswerPtr &answer)
{
    Q_D(RemoteControlService);
    // An answer without a replica is dropped and nothing is emitted.
    if (!answer || !answer->replica())
        return;
    QList<Action> commands;
    QList<Action> others;
    for (const Action &action : answer->replica()->actions())
        (action.type() == Action::TeleopAction ? commands : others).append(action);
    // The copy shares its replica with the caller's answer.
    const AnswerPtr copy = AnswerPtr::create(*answer);
    // The caller's answer also loses its teleop actions here.
    copy->replica()->setActions(others);

    if (d->moderating) {
        // Only the latest ordinary answer is held; each one replaces the last.
        if (int(answer->source()) != RemoteControlServicePrivate::OperatorSource) {
            d->held_answer = copy;
            qDebug() << "!!!!!!!!! Set new answer" << answer->id().id();
            return;
        }
        // An operator answer with commands may still drop the held answer, since "start" turns
        // teleop on.
        if (commands.isEmpty()) {
            qDebug() << "!!!!!!!!! Reset answer";
            d->held_answer.reset();
        }
    }
    const QPointer<RemoteControlService> self(this);
    // The commands run before the emit, so processAnswer sees the state they set.
    for (const Action &command : qAsConst(commands)) {
        parseAction(command);
        if (!self)
            return;
    }
    emit processAnswer(copy);
}
