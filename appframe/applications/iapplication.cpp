/*
 * Constructor of the abstract application interface, passing the parent to QObject.
 */
#include "iapplication.h"

IApplication::IApplication(QObject *parent)
    : QObject(parent)
{ }
