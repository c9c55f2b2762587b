#include "repliceventhandler.h"
#include "repliceventhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "pageactions.h"
#include "pageforms.h"
#include "pagevalues.h"
#include "replicaselection.h"
#include "repliccontext.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkarondialogmodule/velkarondialogmodule.h>

#include <QTimer>

namespace {

// The module waits for the sound of a replica whose first action plays one without "nowait".
bool waitsForSound(const ReplicaPtr &replica)
{
    if (!replica)
        return false;
    const Action first = replica->actions().value(0);
    return first.isValid() && first.type() == Action::PlayAction
        && !first.data().value(QStringLiteral("detach"), false).toBool();
}

} // namespace

namespace kandril {

ReplicEventHandlerPrivate::~ReplicEventHandlerPrivate()
{
    *alive = false;
}

ReplicEventHandlerPrivate::Delivery ReplicEventHandlerPrivate::replicaDelivery(
    const ReplicaPtr &replica, bool terminate) const
{
    return [module = dialogModule, plugin = plugin, replica, terminate] {
        module->processReplica(replica, terminate);
        emit plugin->signalAnswersAnchor(replica->anchor());
    };
}

ReplicEventHandlerPrivate::Delivery ReplicEventHandlerPrivate::answerDelivery(
    const AnswerPtr &answer) const
{
    return [module = dialogModule, answer] { module->setAnswerResult(answer, true); };
}

void ReplicEventHandlerPrivate::schedule()
{
    abortsWhenHeld = context->aborts();
    QTimer::singleShot(0, [this, kept = alive] {
        if (*kept)
            runPending();
    });
}

void ReplicEventHandlerPrivate::runPending()
{
    if (running)
        return;
    running = true;
    const std::shared_ptr<bool> kept = alive;
    // The page aborted the held replica before it began: it is not begun at all. What came
    // after it goes on, as after a replica aborted while its sound played.
    if (context->aborts() != abortsWhenHeld && !pending.isEmpty()) {
        qCDebug(kandril_debug) << "ReplicEventHandler: the replica held for its sound was aborted";
        pending.removeFirst();
    }
    while (!pending.isEmpty()) {
        const std::function<void()> next = pending.takeFirst();
        next();
        if (!*kept)
            return;
    }
    running = false;
}

ReplicEventHandler::ReplicEventHandler(
    ReplicContext *context, PluginInterface *plugin, VelkaronDialogModule *dialogModule)
    : ReplicEventHandler(*new ReplicEventHandlerPrivate, context, plugin, dialogModule)
{ }

ReplicEventHandler::ReplicEventHandler(ReplicEventHandlerPrivate &dd, ReplicContext *context,
    PluginInterface *plugin, VelkaronDialogModule *dialogModule)
    : d_ptr(&dd)
{
    Q_D(ReplicEventHandler);
    d->q_ptr = this;
    d->dialogModule = dialogModule;
    d->plugin = plugin;
    d->context = context;
}

ReplicEventHandler::~ReplicEventHandler() = default;

QString ReplicEventHandler::topic() const
{
    return constants::SAY;
}

void ReplicEventHandler::handle(Message message)
{
    Q_D(ReplicEventHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("ReplicEventHandler", message);
    if (d->running || !d->pending.isEmpty()) {
        d->pending.append([this, message] { serve(message); });
        return;
    }
    serve(message);
}

void ReplicEventHandler::serve(const Message &message)
{
    Q_D(ReplicEventHandler);
    const QVariantMap attributes = message.attributes();
    const bool terminate = attributes.value(QStringLiteral("terminate"), true).toBool();

    // In order; from a replica whose sound is waited for on, from the event loop when the
    // page's call is being served. False once the handler is gone.
    const std::shared_ptr<bool> kept = d->alive;
    bool deferring = false;
    const auto hand = [&](const ReplicEventHandlerPrivate::Delivery &delivery, bool waits) {
        if (!deferring && waits && !d->running) {
            deferring = true;
            d->schedule();
        }
        if (deferring) {
            d->pending.append(delivery);
            return true;
        }
        delivery();
        return *kept;
    };

    // The macros are set also without a text: they may be meant for the step's replica.
    const QVariantMap macros = attributes.value(QStringLiteral("macroses")).toMap();
    for (auto macro = macros.constBegin(); macro != macros.constEnd(); ++macro)
        d->context->putMacrosValue(macro.key(), macro->toString());
    const QString text = attributes.value(QStringLiteral("text")).toString();
    if (!text.isEmpty())
        emit d->plugin->signalTTSStart(
            text, terminate, true, ID(0, QUuid()), Replica::DefaultType, false);

    const auto step = attributes.constFind(QStringLiteral("step"));
    if (step != attributes.constEnd()) {
        const QString name = step->toString();
        const ReplicaSelection selection = ReplicaSelection::read(attributes);
        const ReplicaPtr replica = d->context->getAppReplic(
            name, selection.category, selection.useGeneral, selection.useBiometry, selection.face);
        if (replica) {
            if (!hand(d->replicaDelivery(replica, terminate), waitsForSound(replica)))
                return;
        } else {
            qCDebug(kandril_debug).noquote()
                << "Replic" << velkaron::debugFormForLog(name) << "is empty";
        }
    }

    const auto given = attributes.constFind(QStringLiteral("replica"));
    if (given != attributes.constEnd()) {
        const QJsonObject form = jsonObject(*given);
        qDebug().noquote() << "attributes[\"replica\"]" << velkaron::debugFormForLog(*given);
        qDebug().noquote() << "replic_map" << velkaron::debugFormForLog(form);
        const ReplicaPtr replica = pageforms::replicaFrom(form);
        dropRefusedPageActions(*replica);
        if (!hand(d->replicaDelivery(replica, terminate), waitsForSound(replica)))
            return;
    }

    const auto answer = attributes.constFind(QStringLiteral("answer"));
    if (answer != attributes.constEnd()) {
        const QJsonObject form = jsonObject(*answer);
        qDebug().noquote() << "answer_map" << velkaron::debugFormForLog(form);
        const AnswerPtr result = pageforms::answerFrom(form);
        if (const ReplicaPtr replica = result->replica())
            dropRefusedPageActions(*replica);
        hand(d->answerDelivery(result), waitsForSound(result->replica()));
    }
}

} // namespace kandril
