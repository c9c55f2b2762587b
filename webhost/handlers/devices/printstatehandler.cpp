/*
 * Answers a printer state request from what the PrinterWatch last recorded, publishing the reply
 * through the broker. The constructor makes the watch once and the private part owns it, beside
 * the plugin and the broker, which it does not own. handle reads the last state, fills a reply map
 * for each of the four known states, and publishes it. Only the idle state asks the printer
 * itself, and that is the one path where no state info is sent.
 */
#include "printstatehandler.h"
#include "printstatehandler_p.h"

#include "kandrilconstants.h"
#include "messagequeuebrocker.h"

namespace kandril {

PrintStateHandler::PrintStateHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : PrintStateHandler(*new PrintStateHandlerPrivate, plugin, brocker)
{ }

PrintStateHandler::PrintStateHandler(
    PrintStateHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(PrintStateHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
    d->watch = std::make_unique<PrinterWatch>(plugin, this);
}

PrintStateHandler::~PrintStateHandler() = default;

QString PrintStateHandler::topic() const
{
    return constants::PRINT_STATE;
}

void PrintStateHandler::handle(Message message)
{
    Q_D(PrintStateHandler);
    const PrinterWatch &watch = *d->watch;
    QVariantMap reply;
    // A state outside these four cases leaves the reply empty, so nothing is published.
    switch (watch.lastState()) {
    case PrinterState::Idle:
        reply.insert(QStringLiteral("state"), QStringLiteral("IDLE"));
        // A missing or false attribute converts to false, so by default the printer is looked up
        // and asked whether it is connected.
        if (!message.attributes().value(QStringLiteral("ignore_not_connected")).toBool()) {
            if (!watch.printer()) {
                d->brocker->publish(Message(constants::PRINT_NO_PRINTER));
                return;
            }
            // QVariantMap::insert replaces the value under the same key, so "IDLE" becomes
            // "NOT_CONNECTED".
            if (!watch.printer()->connected())
                reply.insert(QStringLiteral("state"), QStringLiteral("NOT_CONNECTED"));
        }
        break;
    case PrinterState::InProcess:
        reply.insert(QStringLiteral("state"), QStringLiteral("IN_PROCESS"));
        break;
    case PrinterState::Error:
        // Code 2 gives "LOW_PAPER", code 1 "NO_PAPER", any other code "ERROR"; the code and its
        // text are attached in all three cases.
        reply.insert(QStringLiteral("state"),
            watch.lastErrorCode() == 2       ? QStringLiteral("LOW_PAPER")
                : watch.lastErrorCode() == 1 ? QStringLiteral("NO_PAPER")
                                             : QStringLiteral("ERROR"));
        reply.insert(QStringLiteral("error_code"), watch.lastErrorCode());
        reply.insert(QStringLiteral("error_message"), watch.lastErrorText());
        break;
    case PrinterState::NotConnected:
        reply.insert(QStringLiteral("state"), QStringLiteral("NOT_CONNECTED"));
        break;
    }
    if (!reply.isEmpty())
        d->brocker->publish(Message(constants::PRINT_STATE_INFO, reply));
}

} // namespace kandril
