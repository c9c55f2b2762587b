/*
 * Constructor of the signal-only proxy; it passes the parent to IApplication.
 */
#include "applicationproxy.h"

ApplicationProxy::ApplicationProxy(QObject *parent)
    : IApplication(parent)
{ }
