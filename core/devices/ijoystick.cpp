/*
 * Only the constructor, which passes the parent to IDevice.
 */
#include "ijoystick.h"

IJoystick::IJoystick(QObject *parent)
    : IDevice(parent)
{ }
