/*
 * Only passes the parent to QObject; the class adds no state.
 */
#include "idevice.h"

IDevice::IDevice(QObject *parent)
    : QObject(parent)
{ }
