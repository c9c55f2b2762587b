#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>

#include <memory>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;
class PrintStateHandlerPrivate;

/*
 * Serves "printer.state": answers "printer.state.info" with the state the plugin's receipt
 * printer last reported ("IDLE", "IN_PROCESS", "LOW_PAPER", "NO_PAPER", "ERROR",
 * "NOT_CONNECTED"), with the last error's "error_code" and "error_message" in the error
 * states. In the idle state the printer is asked whether it is connected, unless the request
 * says "ignore_not_connected"; without a printer that question is answered by
 * "printer.noprinter". A state the printer does not define gets no answer.
 *
 * The printer is taken once, when the handler is made, and its state and error are
 * remembered from then on. The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT PrintStateHandler : public MessageHandler, public QObject
{
public:
    PrintStateHandler(PluginInterface *plugin, MessageQueueBrocker *brocker);
    ~PrintStateHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    PrintStateHandler(
        PrintStateHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker);

    std::unique_ptr<PrintStateHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PrintStateHandler)
};

} // namespace kandril
