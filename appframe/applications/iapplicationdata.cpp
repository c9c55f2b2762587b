/*
 * Constructor of the abstract application data, passing the parent to QObject.
 */
#include "iapplicationdata.h"

IApplicationData::IApplicationData(QObject *parent)
    : QObject(parent)
{ }
