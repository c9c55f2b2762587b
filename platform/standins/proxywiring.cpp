/*
 * Joins each proxy kind to the object it stands for with Qt signal-to-signal connections.
 * Operation signals run from the proxy to the object's member of the same name, with one
 * connection type chosen per call by operationType(). Notification signals run the other way with
 * Qt's default connection, which is re-emitted on the proxy. wireDeviceProxy() finds the overload
 * at run time by trying the device proxy kinds in a fixed order with qobject_cast, and the first
 * kind the proxy belongs to decides.
 */
#include "proxywiring.h"

namespace standins {

namespace {

// An explicit type passes through unchanged; only Qt::AutoConnection is resolved here, at wiring
// time, by comparing threads. For example, a proxy in the GUI thread and a device in a worker
// thread get BlockingQueuedConnection, so the caller waits and the operation's return value comes
// back. Both in one thread get DirectConnection, because a blocking queued connection within one
// thread would wait on itself.
Qt::ConnectionType operationType(
    const QObject *proxy, const QObject *target, Qt::ConnectionType type)
{
    if (type != Qt::AutoConnection)
        return type;
    // The threads are read once, here; if either object later moves to another thread, the
    // connection type already chosen stays.
    return proxy->thread() == target->thread() ? Qt::DirectConnection
                                               : Qt::BlockingQueuedConnection;
}

} // namespace

void wireProxy(ScannerProxy *proxy, IScanner *device, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, device, operations);
    // Queries such as connected() and state() are wired like commands, so their return values
    // reach the proxy's caller through the direct or blocking connection.
    QObject::connect(proxy, &ScannerProxy::connected, device, &IScanner::connected, type);
    QObject::connect(proxy, &ScannerProxy::state, device, &IScanner::state, type);
    QObject::connect(proxy, &ScannerProxy::error, device, &IScanner::error, type);
    QObject::connect(proxy, &ScannerProxy::errorString, device, &IScanner::errorString, type);
    QObject::connect(
        proxy, &ScannerProxy::isProgressAvailable, device, &IScanner::isProgressAvailable, type);
    QObject::connect(proxy, &ScannerProxy::startScan, device, &IScanner::startScan, type);
    QObject::connect(proxy, &ScannerProxy::setMode, device, &IScanner::setMode, type);
    QObject::connect(proxy, &ScannerProxy::setBrightness, device, &IScanner::setBrightness, type);
    QObject::connect(proxy, &ScannerProxy::setResolution, device, &IScanner::setResolution, type);

    // The default connection type lets Qt decide at each emission, so a device in a worker thread
    // delivers its progress and results to the proxy queued, in the proxy's thread.
    QObject::connect(device, &IScanner::signalProgress, proxy, &IScanner::signalProgress);
    QObject::connect(device, &IScanner::signalState, proxy, &IScanner::signalState);
    QObject::connect(device, &IScanner::signalFinish, proxy, &IScanner::signalFinish);
    QObject::connect(device, &IScanner::signalError, proxy, &IScanner::signalError);
}

void wireProxy(PrinterProxy *proxy, IPrinter *device, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, device, operations);
    QObject::connect(proxy, &PrinterProxy::connected, device, &IPrinter::connected, type);
    QObject::connect(proxy, &PrinterProxy::state, device, &IPrinter::state, type);
    QObject::connect(proxy, &PrinterProxy::error, device, &IPrinter::error, type);
    QObject::connect(proxy, &PrinterProxy::errorString, device, &IPrinter::errorString, type);
    QObject::connect(proxy, &PrinterProxy::startPrint, device, &IPrinter::startPrint, type);

    QObject::connect(device, &IPrinter::signalState, proxy, &IPrinter::signalState);
    QObject::connect(device, &IPrinter::signalError, proxy, &IPrinter::signalError);
    QObject::connect(device, &IPrinter::signalFinish, proxy, &IPrinter::signalFinish);
}

void wireProxy(PaymentTerminalProxy *proxy, IPaymentTerminal *device, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, device, operations);
    QObject::connect(
        proxy, &PaymentTerminalProxy::connected, device, &IPaymentTerminal::connected, type);
    QObject::connect(proxy, &PaymentTerminalProxy::state, device, &IPaymentTerminal::state, type);
    // error is overloaded on the payment terminal: qConstOverload<> picks the const query with no
    // argument, which is wired as an operation, while the int-carrying overload is a notification
    // wired back below.
    QObject::connect(proxy, qConstOverload<>(&PaymentTerminalProxy::error), device,
        qConstOverload<>(&IPaymentTerminal::error), type);
    QObject::connect(proxy, &PaymentTerminalProxy::sale, device, &IPaymentTerminal::sale, type);
    QObject::connect(proxy, &PaymentTerminalProxy::refund, device, &IPaymentTerminal::refund, type);
    QObject::connect(
        proxy, &PaymentTerminalProxy::openSession, device, &IPaymentTerminal::openSession, type);
    QObject::connect(
        proxy, &PaymentTerminalProxy::reportX, device, &IPaymentTerminal::reportX, type);
    QObject::connect(
        proxy, &PaymentTerminalProxy::reportZ, device, &IPaymentTerminal::reportZ, type);

    QObject::connect(
        device, &IPaymentTerminal::stateChanged, proxy, &IPaymentTerminal::stateChanged);
    QObject::connect(
        device, &IPaymentTerminal::paperAvailability, proxy, &IPaymentTerminal::paperAvailability);
    // qOverload<int> picks the notification that carries an error code, so it is the one relayed
    // from the device to the proxy.
    QObject::connect(device, qOverload<int>(&IPaymentTerminal::error), proxy,
        qOverload<int>(&IPaymentTerminal::error));
    QObject::connect(device, &IPaymentTerminal::finish, proxy, &IPaymentTerminal::finish);
}

void wireProxy(DispenserProxy *proxy, IDispenser *device, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, device, operations);
    QObject::connect(proxy, &DispenserProxy::connected, device, &IDispenser::connected, type);
    QObject::connect(proxy, &DispenserProxy::status, device, &IDispenser::status, type);
    QObject::connect(proxy, &DispenserProxy::reset, device, &IDispenser::reset, type);
    QObject::connect(proxy, &DispenserProxy::dispenseCard, device, &IDispenser::dispenseCard, type);
    QObject::connect(proxy, &DispenserProxy::captureCard, device, &IDispenser::captureCard, type);

    QObject::connect(device, &IDispenser::statusChanged, proxy, &IDispenser::statusChanged);
}

void wireProxy(KeyboardProxy *proxy, IKeyboard *device, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, device, operations);
    QObject::connect(proxy, &KeyboardProxy::isVisible, device, &IKeyboard::isVisible, type);
    QObject::connect(proxy, &KeyboardProxy::locale, device, &IKeyboard::locale, type);
    QObject::connect(proxy, &KeyboardProxy::setLocale, device, &IKeyboard::setLocale, type);
    QObject::connect(proxy, &KeyboardProxy::toggle, device, &IKeyboard::toggle, type);

    QObject::connect(device, &IKeyboard::visibleChanged, proxy, &IKeyboard::visibleChanged);
    QObject::connect(device, &IKeyboard::keyPressed, proxy, &IKeyboard::keyPressed);
}

void wireProxy(JoystickProxy *proxy, IJoystick *device, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, device, operations);
    QObject::connect(proxy, &JoystickProxy::isEnabled, device, &IJoystick::isEnabled, type);
    QObject::connect(proxy, &JoystickProxy::setEnabled, device, &IJoystick::setEnabled, type);

    QObject::connect(device, &IJoystick::signalValues, proxy, &IJoystick::signalValues);
}

void wireProxy(ReaderProxy *proxy, IReader *device, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, device, operations);
    QObject::connect(proxy, &ReaderProxy::connected, device, &IReader::connected, type);

    QObject::connect(device, &IReader::result, proxy, &IReader::result);
    QObject::connect(device, &IReader::error, proxy, &IReader::error);
}

void wireProxy(TTSServiceProxy *proxy, ITTSService *service, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, service, operations);
    // Getters and setters of voice, rate and pitch each get their own connection, so a getter's
    // value comes back through the chosen type like any other operation.
    QObject::connect(proxy, &TTSServiceProxy::voice, service, &ITTSService::voice, type);
    QObject::connect(proxy, &TTSServiceProxy::setVoice, service, &ITTSService::setVoice, type);
    QObject::connect(proxy, &TTSServiceProxy::rate, service, &ITTSService::rate, type);
    QObject::connect(proxy, &TTSServiceProxy::setRate, service, &ITTSService::setRate, type);
    QObject::connect(proxy, &TTSServiceProxy::pitch, service, &ITTSService::pitch, type);
    QObject::connect(proxy, &TTSServiceProxy::setPitch, service, &ITTSService::setPitch, type);
    QObject::connect(
        proxy, &TTSServiceProxy::setDefaults, service, &ITTSService::setDefaults, type);
    QObject::connect(proxy, &TTSServiceProxy::start, service, &ITTSService::start, type);
    QObject::connect(proxy, &TTSServiceProxy::cancel, service, &ITTSService::cancel, type);
    QObject::connect(
        proxy, &TTSServiceProxy::continue_speech, service, &ITTSService::continue_speech, type);
    QObject::connect(proxy, &TTSServiceProxy::test, service, &ITTSService::test, type);

    using JobProcess = void (ITTSService::*)(const QUuid &, const bool &);
    using TextProcess = void (ITTSService::*)(const QString &, const bool &);
    // process is overloaded for a job id and for a text; the member pointer types named above
    // select each overload, and both are relayed to the proxy.
    QObject::connect(
        service, JobProcess(&ITTSService::process), proxy, JobProcess(&ITTSService::process));
    QObject::connect(
        service, TextProcess(&ITTSService::process), proxy, TextProcess(&ITTSService::process));
}

void wireProxy(ASRServiceProxy *proxy, IASRService *service, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, service, operations);
    // Recognition has one operation, process; its state and results come back only as
    // notifications.
    QObject::connect(proxy, &ASRServiceProxy::process, service, &IASRService::process, type);

    QObject::connect(service, &IASRService::state, proxy, &IASRService::state);
    QObject::connect(service, &IASRService::result, proxy, &IASRService::result);
}

void wireProxy(
    InteractionServiceProxy *proxy, IInteractionService *service, Qt::ConnectionType operations)
{
    const Qt::ConnectionType type = operationType(proxy, service, operations);
    using Proxy = InteractionServiceProxy;
    using Service = IInteractionService;
    // The interaction service's queries, filter changes and finish are all operations, and all of
    // them share the one connection type.
    QObject::connect(proxy, &Proxy::state, service, &Service::state, type);
    QObject::connect(proxy, &Proxy::timeout, service, &Service::timeout, type);
    QObject::connect(proxy, &Proxy::setTimeout, service, &Service::setTimeout, type);
    QObject::connect(proxy, &Proxy::filters, service, &Service::filters, type);
    QObject::connect(proxy, &Proxy::addFilter, service, &Service::addFilter, type);
    QObject::connect(proxy, &Proxy::resetAllFilters, service, &Service::resetAllFilters, type);
    QObject::connect(proxy, &Proxy::check, service, &Service::check, type);
    QObject::connect(proxy, &Proxy::update, service, &Service::update, type);
    QObject::connect(proxy, &Proxy::finish, service, &Service::finish, type);

    // stateChanged(State) spells its argument without the class, so a connection that only
    // turns out to cross threads when it fires cannot look the type up by that text: between
    // threads it is made queued from the start, and then carries the type itself.
    const Qt::ConnectionType relay
        = service->thread() == proxy->thread() ? Qt::AutoConnection : Qt::QueuedConnection;
    QObject::connect(service, &Service::stateChanged, proxy, &Service::stateChanged, relay);
    // started and finished use the default connection; only stateChanged needs the queued type
    // chosen above.
    QObject::connect(service, &Service::started, proxy, &Service::started);
    QObject::connect(service, &Service::finished, proxy, &Service::finished);
}

namespace {

// Returns true as soon as the proxy is of the Proxy kind, whether or not the device matches, so
// the chain in wireDeviceProxy() stops at the proxy's kind. *wired reports whether the device was
// also of the matching interface and got wired. Example: a PrinterProxy with a scanner device
// returns true, wired false, and wireDeviceProxy() answers false.
template<class Proxy, class Interface>
bool wireAs(IDevice *proxy, IDevice *device, Qt::ConnectionType operations, bool *wired)
{
    // qobject_cast of a null pointer gives null, so a null proxy matches no kind.
    auto *typed = qobject_cast<Proxy *>(proxy);
    if (!typed)
        return false;
    auto *target = qobject_cast<Interface *>(device);
    // A null device or one of another kind leaves the proxy unconnected.
    if (target)
        wireProxy(typed, target, operations);
    *wired = target != nullptr;
    return true;
}

} // namespace

// Only the seven device proxy kinds are tried; speech, recognition and interaction service proxies
// match none of them and give false.
bool wireDeviceProxy(IDevice *proxy, IDevice *device, Qt::ConnectionType operations)
{
    bool wired = false;
    // The || chain stops at the first wireAs() that recognises the proxy, so at most one overload
    // runs.
    wireAs<KeyboardProxy, IKeyboard>(proxy, device, operations, &wired)
        || wireAs<JoystickProxy, IJoystick>(proxy, device, operations, &wired)
        || wireAs<PrinterProxy, IPrinter>(proxy, device, operations, &wired)
        || wireAs<PaymentTerminalProxy, IPaymentTerminal>(proxy, device, operations, &wired)
        || wireAs<ReaderProxy, IReader>(proxy, device, operations, &wired)
        || wireAs<DispenserProxy, IDispenser>(proxy, device, operations, &wired)
        || wireAs<ScannerProxy, IScanner>(proxy, device, operations, &wired);
    // Stays false when no kind matched the proxy or the device was of another kind.
    return wired;
}

} // namespace standins
