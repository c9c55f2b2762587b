/*
 * Constructs the joystick proxy; its operations are signals that connected receivers answer.
 */
#include "joystickproxy.h"

JoystickProxy::JoystickProxy(QObject *parent)
    : IJoystick(parent)
{ }
