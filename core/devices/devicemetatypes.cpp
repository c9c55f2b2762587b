#include "ijoystick.h"
#include "ipaymentterminal.h"
#include "iprinter.h"
#include "iscanner.h"

/*
 * Registers the argument types of the device interfaces when the library is loaded, so that
 * a host may connect devices living in other threads with queued connections, also by
 * signature text (SIGNAL/SLOT, QMetaObject::invokeMethod), which looks types up by name.
 * The scanner's "uint8_t", "int8_t" and "uint16_t" are registered with the value types.
 */
static void registerDeviceMetaTypes()
{
    qRegisterMetaType<ScannerState>();
    qRegisterMetaType<PrinterState>();
    qRegisterMetaType<payment::State>();
    qRegisterMetaType<payment::Sale>();
    qRegisterMetaType<QMap<QString, QString>>();
    qRegisterMetaType<QVector<double>>();
    qRegisterMetaType<QVector<qint32>>("QVector<qint32>");
}
Q_CONSTRUCTOR_FUNCTION(registerDeviceMetaTypes)
