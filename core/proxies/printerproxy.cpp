/*
 * Constructs the printer proxy; each of its operations is a signal answered by a receiver.
 */
#include "printerproxy.h"

PrinterProxy::PrinterProxy(QObject *parent)
    : IPrinter(parent)
{ }
