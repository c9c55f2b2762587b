#pragma once

#include <QtGlobal>

/*
 * Key under which the host registers a device with the application manager. The values are
 * single bits; the manager orders its devices by the numeric value. A host that registers a
 * device the table does not name (a reader, for instance) picks a key of its own.
 */
enum class Device : qint32 {
    Keyboard = 0x1,
    Joystick = 0x2,
    PhotoPrinter = 0x4,
    ReceiptPrinter = 0x8,
    PaymentTerminal = 0x10,
    Dispenser = 0x80,
    PassportScanner = 0x100,
    DocumentScanner = 0x200,
};
