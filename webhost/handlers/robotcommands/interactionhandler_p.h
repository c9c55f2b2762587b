#pragma once

// Not part of the library's interface: the private part of InteractionHandler.

#include "interactionhandler.h"
#include <qtappframe/plugininterface.h>

#include <QPointer>
#include <QSharedPointer>
#include <QVariantMap>

namespace kandril {

class InteractionHandlerPrivate
{
    Q_DECLARE_PUBLIC(InteractionHandler)

public:
    virtual ~InteractionHandlerPrivate() = default;

    // The plugin's service now; null without a plugin or a service.
    QSharedPointer<IInteractionService> service() const;
    void connectService();
    void publishState(const QVariantMap &attributes);

    QPointer<PluginInterface> plugin;
    MessageQueueBrocker *brocker = nullptr;

    InteractionHandler *q_ptr = nullptr;
};

} // namespace kandril
