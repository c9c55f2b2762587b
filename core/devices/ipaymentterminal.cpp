/*
 * Constructor only, handing the parent to IDevice; every terminal operation stays pure virtual.
 */
#include "ipaymentterminal.h"

IPaymentTerminal::IPaymentTerminal(QObject *parent)
    : IDevice(parent)
{ }
