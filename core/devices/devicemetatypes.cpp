#include "ijoystick.h"
#include "ipaymentterminal.h"
#include "iprinter.h"
#include "iscanner.h"

#include <cstdint>

/*
 * Registers the argument types of the device interfaces when the library is loaded, so that
 * a host may connect devices living in other threads with queued connections, also by
 * signature text (SIGNAL/SLOT, QMetaObject::invokeMethod), which looks types up by name.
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
    // The scanner's slots spell their argument types with the <cstdint> names.
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<int8_t>("int8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
}
Q_CONSTRUCTOR_FUNCTION(registerDeviceMetaTypes)
