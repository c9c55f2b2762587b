/*
 * The constructor only hands the parent to the IDevice base.
 */
#include "idispenser.h"

IDispenser::IDispenser(QObject *parent)
    : IDevice(parent)
{ }
