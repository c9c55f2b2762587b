/*
 * Constructor only, handing the parent to IDevice; printing itself stays pure virtual.
 */
#include "iprinter.h"

IPrinter::IPrinter(QObject *parent)
    : IDevice(parent)
{ }
