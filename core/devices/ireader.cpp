/*
 * Constructor only, handing the parent to IDevice; a reader implements connected() and emits
 * readings.
 */
#include "ireader.h"

IReader::IReader(QObject *parent)
    : IDevice(parent)
{ }
