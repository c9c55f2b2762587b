/*
 * Constructs the payment-terminal proxy; its operations are signals answered by connected
 * receivers.
 */
#include "paymentterminalproxy.h"

PaymentTerminalProxy::PaymentTerminalProxy(QObject *parent)
    : IPaymentTerminal(parent)
{ }
