/*
 * Connects page requests to the plugin's payment terminal. The constructor takes the terminal once
 * and relays its signals as status events. handle() walks a fixed list of commands and answers
 * each key present. Sales and refunds go through operation(): it checks the connection, converts
 * the page's map to JSON, builds a sale with saleFromPage and calls the terminal. The destructor
 * removes the relay connections.
 */
#include "paymentterminalhandler.h"
#include "paymentterminalhandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pagejson.h"
#include "pagesale.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/escapedforlog.h>

namespace kandril {

void PaymentTerminalHandlerPrivate::reply(const QVariantMap &attributes) const
{
    brocker->publish(Message(constants::PAYMENT_TERMINAL_RESPONSE, attributes));
}

void PaymentTerminalHandlerPrivate::refuse(const QString &key, const char *reason) const
{
    // A refusal carries the same key as a success, set to false, for example {"refund": false,
    // "reason": "NO_STRUCTURE"}.
    reply({{key, false}, {QStringLiteral("reason"), QLatin1String(reason)}});
}

void PaymentTerminalHandlerPrivate::event(const QString &key, const QVariant &value) const
{
    brocker->publish(Message(constants::PAYMENT_TERMINAL_STATUS, {{key, value}}));
}

bool PaymentTerminalHandlerPrivate::operation(
    const QString &key, const QVariant &value, bool ignoreNotConnected) const
{
    if (!ignoreNotConnected && !terminal->connected()) {
        refuse(key, "NO_CONNECTION");
        return false;
    }
    // A value that is not a map converts to an empty map, so saleFromPage alone decides whether
    // that is refused.
    const QJsonObject object = pagejson::fromVariantMap(value.toMap());
    qDebug().noquote() << "sale_map" << velkaron::debugFormForLog(object);
    const std::optional<payment::Sale> sale = saleFromPage(object);
    if (!sale) {
        refuse(key, "NO_STRUCTURE");
        return false;
    }
    // Any key other than "sale" is treated as a refund; handle() calls this only with those two
    // keys.
    const bool done
        = key == QLatin1String("sale") ? terminal->sale(*sale) : terminal->refund(*sale);
    if (done)
        reply({{key, true}});
    else
        refuse(key, "NO_OPERATION");
    // Example: {"sale": {...}, "state": 1}, and the terminal refuses the sale. The answers are
    // {"sale": false, "reason": "NO_OPERATION"} and then {"state": n}, because true is returned
    // here.
    return true;
}

PaymentTerminalHandler::PaymentTerminalHandler(
    PluginInterface *plugin, MessageQueueBrocker *brocker)
    : PaymentTerminalHandler(*new PaymentTerminalHandlerPrivate, plugin, brocker)
{ }

PaymentTerminalHandler::PaymentTerminalHandler(
    PaymentTerminalHandlerPrivate &dd, PluginInterface *plugin, MessageQueueBrocker *brocker)
    : d_ptr(&dd)
{
    Q_D(PaymentTerminalHandler);
    d->q_ptr = this;
    d->plugin = plugin;
    d->brocker = brocker;
    // A null plugin, or one without a terminal, leaves no connections; each request then meets the
    // NO_TERMINAL check in handle().
    d->terminal = plugin ? plugin->paymentTerminal() : QSharedPointer<IPaymentTerminal>();
    if (!d->terminal)
        return;
    IPaymentTerminal *terminal = d->terminal.data();
    // The handler is the context of each connection, so a signal from another thread is queued to
    // the handler's thread. The lambdas capture the private pointer d.
    QObject::connect(terminal, &IPaymentTerminal::stateChanged, this,
        [d] { d->event(QStringLiteral("stateChanged"), QString(QLatin1String(""))); });
    QObject::connect(terminal, &IPaymentTerminal::paperAvailability, this,
        [d](bool available) { d->event(QStringLiteral("paperAvailability"), available); });
    QObject::connect(terminal, qOverload<int>(&IPaymentTerminal::error), this,
        [d](int code) { d->event(QStringLiteral("error"), code); });
    QObject::connect(terminal, &IPaymentTerminal::finish, this,
        [d] { d->event(QStringLiteral("finish"), QString(QLatin1String(""))); });
}

PaymentTerminalHandler::~PaymentTerminalHandler()
{
    Q_D(PaymentTerminalHandler);
    // The connections are removed in the destructor body, while the private part they use still
    // exists. The QObject base, which would drop them too, is destroyed only after d_ptr.
    if (d->terminal)
        QObject::disconnect(d->terminal.data(), nullptr, this, nullptr);
}

QString PaymentTerminalHandler::topic() const
{
    return constants::PAYMENT_TERMINAL_REQUEST;
}

void PaymentTerminalHandler::handle(Message message)
{
    Q_D(PaymentTerminalHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("PaymentTerminalHandler", message);
    const QVariantMap &attributes = message.attributes();
    // A missing key gives false, so the connection check applies unless the page asks to skip it.
    const bool ignoreNotConnected
        = attributes.value(QStringLiteral("ignore_not_connected")).toBool();
    // The order of this array, not the order of keys in the request, fixes the order in which
    // commands run.
    static const QString commands[] = {QStringLiteral("sale"), QStringLiteral("refund"),
        QStringLiteral("openSession"), QStringLiteral("reportX"), QStringLiteral("reportZ"),
        QStringLiteral("state"), QStringLiteral("connected"), QStringLiteral("error")};
    for (const QString &key : commands) {
        if (!attributes.contains(key))
            continue;
        if (!d->terminal) {
            d->refuse(key, "NO_TERMINAL");
            // The request ends at the first present command, so a request without a terminal gets
            // exactly one NO_TERMINAL answer.
            return;
        }
        IPaymentTerminal &terminal = *d->terminal;
        if (key == QLatin1String("sale") || key == QLatin1String("refund")) {
            if (!d->operation(key, attributes.value(key), ignoreNotConnected))
                return;
        } else if (key == QLatin1String("openSession")) {
            terminal.openSession();
        } else if (key == QLatin1String("reportX")) {
            terminal.reportX();
        } else if (key == QLatin1String("reportZ")) {
            terminal.reportZ();
        } else if (key == QLatin1String("state")) {
            // The state is sent as its integer value.
            d->reply({{key, int(terminal.state())}});
        } else if (key == QLatin1String("connected")) {
            d->reply({{key, terminal.connected()}});
        } else {
            // The only key left here is "error"; its answer is what terminal.error() returns,
            // wrapped in a QVariant.
            d->reply({{key, terminal.error()}});
        }
    }
}

} // namespace kandril
