/*
 * Constructor only, handing the parent to IDevice; every scanning operation stays pure virtual.
 */
#include "iscanner.h"

IScanner::IScanner(QObject *parent)
    : IDevice(parent)
{ }
