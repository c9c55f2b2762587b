#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>
#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;
class InteractionHandlerPrivate;

/*
 * "system.interaction.control": the page starts ("state" "Start") or ends ("Stop") an
 * interaction through the plugin's interaction service; other texts do nothing. The page
 * learns the outcome from "system.interaction.state", published whenever the service starts
 * an interaction ({"state": "Interaction", "Reason": the reason's number}) or ends one
 * ({"state": "NonInteraction"}). The service may emit from any thread: its signals are
 * delivered in the handler's thread.
 *
 * Without a service, requests are logged and nothing is published. The QObject base is the
 * context of the connections, which end with the handler; the plugin is not owned.
 */
class KANDRIL_EXPORT InteractionHandler : public MessageHandler, public QObject
{
public:
    InteractionHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~InteractionHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit InteractionHandler(InteractionHandlerPrivate &dd);

    std::unique_ptr<InteractionHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(InteractionHandler)
};

} // namespace kandril
