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

#include <algorithm>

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
        if (!module) {
            qCWarning(kandril_debug) << "ReplicEventHandler: no dialogue module, the replica is "
                                        "dropped";
            return;
        }
        module->processReplica(replica, terminate);
        emit plugin->signalAnswersAnchor(replica->anchor());
    };
}

ReplicEventHandlerPrivate::Delivery ReplicEventHandlerPrivate::answerDelivery(
    const AnswerPtr &answer) const
{
    return [module = dialogModule, answer] {
        if (!module) {
            qCWarning(kandril_debug) << "ReplicEventHandler: no dialogue module, the answer is "
                                        "dropped";
            return;
        }
        module->setAnswerResult(answer, true);
    };
}

void ReplicEventHandlerPrivate::watch(VelkaronDialogModule *module)
{
    dialogModule = module;
    abortsSettled = context->aborts();
    if (!module)
        return;
    QObject::connect(
        module, &VelkaronDialogModule::stopDialog, &moduleWatch, [this] { dropHeld("stopped"); });
    QObject::connect(module, &QObject::destroyed, &moduleWatch, [this] { dropHeld("gone"); });
}

bool ReplicEventHandlerPrivate::deliver(const Delivery &delivery)
{
    const std::shared_ptr<bool> kept = alive;
    const int aborts = context->aborts();
    delivery();
    if (!*kept)
        return false;
    // The first abort that comes while the module waits for the replica's sound is that
    // replica's: the module ended it.
    if (context->aborts() > aborts)
        abortsSettled = std::max(abortsSettled, aborts + 1);
    return true;
}

bool ReplicEventHandlerPrivate::begins(int sent)
{
    // One replica per abort: an abort is meant for the first replica the page sent before it
    // that is neither over nor dropped by an earlier abort. Those noted before this one was
    // sent were meant for what came earlier; the first noted after it drops it, unbegun.
    while (abortsSettled < context->aborts()) {
        if (++abortsSettled > sent) {
            qCDebug(kandril_debug) << "ReplicEventHandler: aborted before it began, dropped";
            return false;
        }
    }
    return true;
}

void ReplicEventHandlerPrivate::hold(std::function<void()> work)
{
    pending.append(Held {std::move(work), context->aborts()});
}

void ReplicEventHandlerPrivate::schedule()
{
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
    while (!pending.isEmpty()) {
        const Held next = pending.takeFirst();
        if (!begins(next.sent))
            continue;
        servedSent = next.sent;
        if (!deliver(next.work))
            return;
    }
    running = false;
}

void ReplicEventHandlerPrivate::dropHeld(const char *why)
{
    ++stops;
    if (pending.isEmpty())
        return;
    qCDebug(kandril_debug).nospace() << "ReplicEventHandler: the dialogue module is " << why << ", "
                                     << pending.size() << " held for a sound dropped";
    pending.clear();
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
    d->plugin = plugin;
    d->context = context;
    d->watch(dialogModule);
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
        d->hold([this, message] { serve(message); });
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
    // page's call is being served. False once the handler is gone, or the module stopped
    // meanwhile: the rest of the message was held when it stopped.
    const int stops = d->stops;
    // Served from the event loop, the message may have been sent before aborts that came
    // since.
    const int sent = d->running ? d->servedSent : d->context->aborts();
    bool deferring = false;
    const auto hand = [&](const ReplicEventHandlerPrivate::Delivery &delivery, bool waits) {
        if (!deferring && waits && !d->running) {
            deferring = true;
            d->schedule();
        }
        if (deferring) {
            d->hold(delivery);
            return true;
        }
        // Aborted before it began: the message's other parts go on.
        if (!d->begins(sent))
            return true;
        return d->deliver(delivery) && d->stops == stops;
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
