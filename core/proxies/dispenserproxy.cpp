/*
 * Constructs the card-dispenser proxy; each operation is a signal answered by its receiver.
 */
#include "dispenserproxy.h"

DispenserProxy::DispenserProxy(QObject *parent)
    : IDispenser(parent)
{ }
