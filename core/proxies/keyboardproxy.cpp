/*
 * Constructs the on-screen keyboard proxy; operations are signals answered by connected receivers.
 */
#include "keyboardproxy.h"

KeyboardProxy::KeyboardProxy(QObject *parent)
    : IKeyboard(parent)
{ }
