/*
 * Bridges the plugin's interaction service and the message broker. The constructor connects the
 * service's start and finish signals once, and each one is republished as a state message. handle
 * maps "Start" to update and "Stop" to finish. The service is fetched anew on each request through
 * the QPointer plugin, so a destroyed plugin or a missing service makes both paths do nothing.
 * Since connecting happens only at construction, only the service present then reports state.
 */
#include "interactionhandler.h"
#include "interactionhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"

namespace kandril {

QSharedPointer<IInteractionService> InteractionHandlerPrivate::service() const
{
    // A null shared pointer once the QPointer has cleared or the plugin has no service.
    return plugin ? plugin->interactionService() : QSharedPointer<IInteractionService>();
}

void InteractionHandlerPrivate::connectService()
{
    Q_Q(InteractionHandler);
    const QSharedPointer<IInteractionService> interaction = service();
    if (!interaction)
        return;
    // The handler's QObject base is the context, so the connections are dropped when it is
    // destroyed; the lambdas capture the private part.
    QObject::connect(
        interaction.data(), &IInteractionService::started, q, [this](Interaction::Reason reason) {
            // The reason goes out as its integer value.
            publishState({{QStringLiteral("state"), QStringLiteral("Interaction")},
                {QStringLiteral("Reason"), int(reason)}});
        });
    QObject::connect(interaction.data(), &IInteractionService::finished, q, [this] {
        publishState({{QStringLiteral("state"), QStringLiteral("NonInteraction")}});
    });
}

void InteractionHandlerPrivate::publishState(const QVariantMap &attributes)
{
    brocker->publish(Message(constants::INTERACTION_STATE, attributes));
}

InteractionHandler::InteractionHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : InteractionHandler(*new InteractionHandlerPrivate)
{
    Q_D(InteractionHandler);
    d->plugin = plugin;
    d->brocker = brocker;
    d->connectService();
}

InteractionHandler::InteractionHandler(InteractionHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

InteractionHandler::~InteractionHandler() = default;

QString InteractionHandler::topic() const
{
    return constants::INTERACTION_CONTROL;
}

void InteractionHandler::handle(Message message)
{
    Q_D(InteractionHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("InteractionHandler", message);
    const QSharedPointer<IInteractionService> service = d->service();
    if (!service)
        return;
    // A missing "state" reads as an empty text, and the match is case-sensitive: "start" does
    // nothing.
    const QString state = message.attributes().value(QStringLiteral("state")).toString();
    if (state == QLatin1String("Start"))
        service->update();
    else if (state == QLatin1String("Stop"))
        service->finish();
}

} // namespace kandril
