/*
 * Constructs the interaction-service proxy; its operations are signals answered by connected
 * receivers.
 */
#include "interactionserviceproxy.h"

InteractionServiceProxy::InteractionServiceProxy(QObject *parent)
    : IInteractionService(parent)
{ }
