#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class DispenserHandlerPrivate;
class MessageQueueBrocker;

/*
 * Serves "dispenser.dispense": asks the plugin's card dispenser to issue a card (no answer;
 * the card's progress shows in the status events), or answers "dispenser.nodispenser" or
 * "dispenser.not.connected". Every status word the dispenser reports becomes events on the
 * dispenser topics, one per flag set ("dispenser.card.error" once for the card faults, one
 * "dispenser.sensor" per sensor), or "dispenser.ilde" for the idle word.
 *
 * The dispenser is taken once, when the handler is made; status words from another thread
 * are published in the handler's. The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT DispenserHandler : public MessageHandler, public QObject
{
public:
    DispenserHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~DispenserHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    DispenserHandler(
        DispenserHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<DispenserHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(DispenserHandler)
};

} // namespace kandril
