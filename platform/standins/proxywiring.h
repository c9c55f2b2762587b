#pragma once

#include "asrserviceproxy.h"
#include "dispenserproxy.h"
#include "interactionserviceproxy.h"
#include "joystickproxy.h"
#include "keyboardproxy.h"
#include "paymentterminalproxy.h"
#include "printerproxy.h"
#include "readerproxy.h"
#include "scannerproxy.h"
#include "ttsserviceproxy.h"

/*
 * Connects a proxy to the real object the way a host does: each operation signal of the
 * proxy to the same operation of the object, and each notification signal of the object to
 * the proxy's inherited signal of the same name (Qt re-emits it on the proxy).
 *
 * `operations` is the connection type of the operation signals. Qt::AutoConnection here
 * means: decided now, direct when proxy and object live in the same thread and blocking
 * queued otherwise, so that results come back either way. A plain Qt::QueuedConnection
 * delivers the calls but every result is the default. Notifications always use Qt's
 * automatic connection.
 */
namespace standins {

void wireProxy(
    ScannerProxy *proxy, IScanner *device, Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(
    PrinterProxy *proxy, IPrinter *device, Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(PaymentTerminalProxy *proxy, IPaymentTerminal *device,
    Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(
    DispenserProxy *proxy, IDispenser *device, Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(
    KeyboardProxy *proxy, IKeyboard *device, Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(
    JoystickProxy *proxy, IJoystick *device, Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(
    ReaderProxy *proxy, IReader *device, Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(TTSServiceProxy *proxy, ITTSService *service,
    Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(ASRServiceProxy *proxy, IASRService *service,
    Qt::ConnectionType operations = Qt::AutoConnection);
void wireProxy(InteractionServiceProxy *proxy, IInteractionService *service,
    Qt::ConnectionType operations = Qt::AutoConnection);

// A device proxy of a plugin to the registered device: by the proxy's kind, when the device
// is of that kind too; false when they are not of one kind.
bool wireDeviceProxy(
    IDevice *proxy, IDevice *device, Qt::ConnectionType operations = Qt::AutoConnection);

} // namespace standins
