/*
 * Constructor of the abstract application registry, passing the parent to QObject.
 */
#include "iapplicationmanager.h"

IApplicationManager::IApplicationManager(QObject *parent)
    : QObject(parent)
{ }
