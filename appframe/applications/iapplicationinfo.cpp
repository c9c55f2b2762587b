/*
 * Constructor of the abstract application description, passing the parent to QObject.
 */
#include "iapplicationinfo.h"

IApplicationInfo::IApplicationInfo(QObject *parent)
    : QObject(parent)
{ }
