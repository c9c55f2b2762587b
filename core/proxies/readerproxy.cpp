/*
 * Constructs the reader proxy; connected() is a signal answered by whatever receiver the host
 * connects.
 */
#include "readerproxy.h"

ReaderProxy::ReaderProxy(QObject *parent)
    : IReader(parent)
{ }
