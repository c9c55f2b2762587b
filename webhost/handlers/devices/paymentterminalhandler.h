#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;
class PaymentTerminalHandlerPrivate;

/*
 * Serves "payment.terminal.request" with the plugin's payment terminal: carries out each
 * command key present, in this order: "sale" and "refund" (their value is the sale),
 * "openSession", "reportX", "reportZ", "state", "connected", "error"; answers on
 * "payment.terminal.response". A sale or refund answers {"sale"/"refund": true}, or false
 * with a "reason": "NO_TERMINAL", "NO_CONNECTION" (unless "ignore_not_connected"),
 * "NO_STRUCTURE" (a sale that is not usable as the page gave it, see saleFromPage) or
 * "NO_OPERATION" (the terminal refused it; only this one lets the request go on). The three
 * queries answer {"state"}, {"connected"} and {"error"}; without a terminal the first command
 * is answered {key: false, "reason": "NO_TERMINAL"} and the request ends.
 *
 * The terminal's signals become events on "payment.terminal.status": {"stateChanged": ""},
 * {"paperAvailability"}, {"error"} and {"finish": ""}, published in the handler's thread.
 * The terminal is taken once, when the handler is made. The broker is not owned and must
 * outlive the handler.
 */
class KANDRIL_EXPORT PaymentTerminalHandler : public MessageHandler, public QObject
{
public:
    PaymentTerminalHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~PaymentTerminalHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    PaymentTerminalHandler(
        PaymentTerminalHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<PaymentTerminalHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PaymentTerminalHandler)
};

} // namespace kandril
