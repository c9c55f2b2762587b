/*
 * Constructs the scanner proxy; the header's signals carry every operation to the host.
 */
#include "scannerproxy.h"

ScannerProxy::ScannerProxy(QObject *parent)
    : IScanner(parent)
{ }
