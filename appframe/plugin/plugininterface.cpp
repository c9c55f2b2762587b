/*
 * Implements the base of every robot application. init builds local proxies of the other
 * applications, the three services and the devices, each with the plugin as parent and recorded
 * weakly so the destructor can detach any proxy still held elsewhere. Getters return those proxies
 * or forward to the stored manager, which stays null until init, so every manager-backed call
 * checks it first. Parameters travel as a stack-allocated ParameterRequest through the manager's
 * parameter signal. start shows the central widget and stop hides it.
 */
#include "plugininterface.h"
#include "plugininterface_p.h"

#include "applicationproxy.h"
#include "asrserviceproxy.h"
#include "dispenserproxy.h"
#include "interactionserviceproxy.h"
#include "joystickproxy.h"
#include "keyboardproxy.h"
#include "parameterrequest.h"
#include "paymentterminalproxy.h"
#include "printerproxy.h"
#include "readerproxy.h"
#include "scannerproxy.h"
#include "ttsserviceproxy.h"

#include <QCloseEvent>
#include <QWidget>

#include <algorithm>

// Prunes the list, then makes the new proxy a QObject child of the plugin and remembers it only
// weakly, so the list never keeps a proxy alive; the returned shared pointer is the owning
// reference.
template<class Proxy> QSharedPointer<Proxy> PluginInterfacePrivate::createProxy()
{
    // Drops entries whose proxy is already gone; for example, a second init replaces the service
    // proxies, and once nobody holds the old ones their weak entries are removed here instead of
    // piling up.
    createdProxies.erase(std::remove_if(createdProxies.begin(), createdProxies.end(),
                             [](const QWeakPointer<QObject> &proxy) { return proxy.isNull(); }),
        createdProxies.end());
    const QSharedPointer<Proxy> proxy(new Proxy(q_ptr));
    createdProxies.append(proxy.template staticCast<QObject>().toWeakRef());
    return proxy;
}

namespace {

// Gives every proxy type the one function signature the device table needs; each Proxy must
// convert to QSharedPointer<IDevice>.
template<class Proxy> QSharedPointer<IDevice> makeDeviceProxy(PluginInterfacePrivate &d)
{
    return d.createProxy<Proxy>();
}

} // namespace

// Picks a proxy by what the real device is, not by its key; a device implementing both IPrinter
// and IReader gets a PrinterProxy, since IPrinter comes first.
QSharedPointer<IDevice> PluginInterfacePrivate::createDeviceProxy(
    const QSharedPointer<IDevice> &device)
{
    // The first interface in this order that the device implements decides its proxy.
    static const struct
    {
        const char *interface;
        QSharedPointer<IDevice> (*create)(PluginInterfacePrivate &);
    } kinds[] = {
        {"IKeyboard", &makeDeviceProxy<KeyboardProxy>},
        {"IJoystick", &makeDeviceProxy<JoystickProxy>},
        {"IPrinter", &makeDeviceProxy<PrinterProxy>},
        {"IPaymentTerminal", &makeDeviceProxy<PaymentTerminalProxy>},
        {"IReader", &makeDeviceProxy<ReaderProxy>},
        {"IDispenser", &makeDeviceProxy<DispenserProxy>},
        {"IScanner", &makeDeviceProxy<ScannerProxy>},
    };
    if (!device)
        return {};
    for (const auto &kind : kinds) {
        // qt_metacast is non-null when the name is one of the object's Qt class names or declared
        // interfaces, matched as exact text.
        if (device->qt_metacast(kind.interface))
            return kind.create(*this);
    }
    return {};
}

// Before init, with no manager, returns an invalid QVariant, which the callers turn into the
// default value or an empty map.
QVariant PluginInterfacePrivate::requestParameter(ParameterType type, const QString &name) const
{
    if (!manager)
        return {};
    // The receiver gets a reference to this stack object, so it can be read only while the emit
    // below runs.
    ParameterRequest request;
    // Only the application kinds carry the plugin's system name; appParameter("volume") in a
    // plugin initialised as "quiz" sends type 1, application name "quiz", name "volume".
    if (type == ParameterType::AppParameter || type == ParameterType::AppParameterGroup)
        request.setAppName(sysName);
    request.setType(type);
    if (type != ParameterType::EmailParameters)
        request.setName(name);
    return manager->parameter(request);
}

// The manager's own application object, not a proxy; null before init or when the stored system
// name is not registered.
QSharedPointer<IApplication> PluginInterfacePrivate::ownApplication() const
{
    return manager ? manager->application(sysName) : QSharedPointer<IApplication>();
}

PluginInterface::PluginInterface(QObject *parent)
    : PluginInterface(*new PluginInterfacePrivate, parent)
{ }

PluginInterface::PluginInterface(PluginInterfacePrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

PluginInterface::~PluginInterface()
{
    Q_D(PluginInterface);
    // The shared pointers own the proxies, not the parent relation: a proxy that a caller
    // still holds must outlive the plugin, so every proxy leaves the plugin before QObject
    // deletes the children. The plugin's own references go with the private object, which
    // deletes the proxies nobody else holds.
    for (const QWeakPointer<QObject> &created : qAsConst(d->createdProxies)) {
        if (const QSharedPointer<QObject> proxy = created.toStrongRef())
            proxy->setParent(nullptr);
    }
}

void PluginInterface::init(
    const QString &sys_name, const QSharedPointer<IApplicationManager> &manager)
{
    Q_D(PluginInterface);
    d->sysName = sys_name;
    d->manager = manager;

    // Without a manager no application or device proxies are made, but the three service proxies
    // still are.
    const QList<QSharedPointer<IApplication>> registered
        = manager ? manager->applications() : QList<QSharedPointer<IApplication>>();
    for (const QSharedPointer<IApplication> &application : registered) {
        // A null application still gets a proxy; it stays unconnected, answers default values, and
        // keeps the list in step with the manager's order.
        const QSharedPointer<ApplicationProxy> proxy = d->createProxy<ApplicationProxy>();
        // start stays unconnected: starting another application is the host's decision.
        if (IApplication *target = application.data()) {
            // A value-returning signal hands back the target's result only when the slot runs
            // directly, as the automatic connection does within one thread.
            connect(proxy.data(), &ApplicationProxy::data, target, &IApplication::data);
            connect(proxy.data(), &ApplicationProxy::info, target, &IApplication::info);
            connect(proxy.data(), &ApplicationProxy::model, target, &IApplication::model);
            connect(
                proxy.data(), &ApplicationProxy::finishStatus, target, &IApplication::finishStatus);
            connect(proxy.data(), &ApplicationProxy::returnData, target, &IApplication::returnData);
        }
        d->applications.append(proxy);
    }

    d->interactionService = d->createProxy<InteractionServiceProxy>();
    d->asrService = d->createProxy<ASRServiceProxy>();
    d->ttsService = d->createProxy<TTSServiceProxy>();

    const QMap<Device, QSharedPointer<IDevice>> devices
        = manager ? manager->devices() : QMap<Device, QSharedPointer<IDevice>>();
    // QMap::insert replaces the value under an existing key; keys from an earlier init that this
    // map lacks keep their old proxies.
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        d->devices.insert(it.key(), d->createDeviceProxy(it.value()));
}

void PluginInterface::createWidget(QWidget *parent)
{
    setCentralWidget(new QWidget(parent));
}

QWidget *PluginInterface::centralWidget() const
{
    return d_func()->centralWidget;
}

void PluginInterface::setCentralWidget(QWidget *widget)
{
    Q_D(PluginInterface);
    // The same widget passed again is kept; a different one is hidden at once and deleted only on
    // the next event-loop turn, so a call from its own handlers returns first.
    if (d->centralWidget && d->centralWidget != widget) {
        d->centralWidget->hide();
        d->centralWidget->deleteLater();
    }
    d->centralWidget = widget;
}

void PluginInterface::start()
{
    Q_D(PluginInterface);
    if (d->centralWidget)
        d->centralWidget->show();
    d->started = true;
}

// An override returns its own RetData, which the host reads as the application's result.
RetData PluginInterface::stop()
{
    Q_D(PluginInterface);
    if (d->centralWidget)
        d->centralWidget->hide();
    d->started = false;
    return RetData();
}

bool PluginInterface::isStarted() const
{
    return d_func()->started;
}

void PluginInterface::setArguments(const QStringList &arguments)
{
    d_func()->arguments = arguments;
}

QStringList PluginInterface::arguments() const
{
    return d_func()->arguments;
}

QList<QSharedPointer<IApplication>> PluginInterface::applications() const
{
    return d_func()->applications;
}

QSharedPointer<IApplication> PluginInterface::application(const QString &sys_name)
{
    // A copy: the proxies' receivers run during the walk.
    const QList<QSharedPointer<IApplication>> proxies = d_func()->applications;
    // Each info() is a signal answered by the proxy's target, so an unconnected proxy yields null
    // and is skipped.
    for (const QSharedPointer<IApplication> &proxy : proxies) {
        const IApplicationInfoPtr info = proxy->info();
        if (info && info->systemName() == sys_name)
            return proxy;
    }
    return {};
}

// Null before init or when the manager's name, for example an empty one, matches no proxy.
QSharedPointer<IApplication> PluginInterface::lastApplication()
{
    Q_D(PluginInterface);
    return d->manager ? application(d->manager->lastApplication()) : QSharedPointer<IApplication>();
}

QString PluginInterface::appFolder() const
{
    const QSharedPointer<IApplication> own = d_func()->ownApplication();
    const IApplicationDataPtr data = own ? own->data() : IApplicationDataPtr();
    return data ? data->appFolder() : QString();
}

QSharedPointer<IApplicationInfo> PluginInterface::appInfo() const
{
    const QSharedPointer<IApplication> own = d_func()->ownApplication();
    return own ? own->info() : QSharedPointer<IApplicationInfo>();
}

QSharedPointer<IApplicationConfigModel> PluginInterface::appConfigModel() const
{
    const QSharedPointer<IApplication> own = d_func()->ownApplication();
    return own ? own->model() : QSharedPointer<IApplicationConfigModel>();
}

QMap<QString, QString> PluginInterface::languages() const
{
    Q_D(const PluginInterface);
    return d->manager ? d->manager->languages() : QMap<QString, QString>();
}

QSharedPointer<IMacrosReplacer> PluginInterface::macrosReplacer() const
{
    Q_D(const PluginInterface);
    return d->manager ? d->manager->macrosReplacer() : QSharedPointer<IMacrosReplacer>();
}

QSharedPointer<IUsersDatabase> PluginInterface::databaseUsers() const
{
    Q_D(const PluginInterface);
    return d->manager ? d->manager->databaseUsers() : QSharedPointer<IUsersDatabase>();
}

QSharedPointer<IInterviewService> PluginInterface::interviewService() const
{
    Q_D(const PluginInterface);
    return d->manager ? d->manager->interviewService() : QSharedPointer<IInterviewService>();
}

QSharedPointer<ITTSService> PluginInterface::TTSService() const
{
    return d_func()->ttsService;
}

QSharedPointer<IASRService> PluginInterface::ASRService() const
{
    return d_func()->asrService;
}

QSharedPointer<IInteractionService> PluginInterface::interactionService() const
{
    return d_func()->interactionService;
}

QSharedPointer<IDevice> PluginInterface::device(const Device &key) const
{
    return d_func()->devices.value(key);
}

// qobject_cast decides the type and the result shares ownership with the stored proxy; another
// kind of proxy gives null.
QSharedPointer<IKeyboard> PluginInterface::keyboard() const
{
    return qSharedPointerObjectCast<IKeyboard>(device(Device::Keyboard));
}

QSharedPointer<IJoystick> PluginInterface::joystick() const
{
    return qSharedPointerObjectCast<IJoystick>(device(Device::Joystick));
}

QSharedPointer<IPaymentTerminal> PluginInterface::paymentTerminal() const
{
    return qSharedPointerObjectCast<IPaymentTerminal>(device(Device::PaymentTerminal));
}

QSharedPointer<IPrinter> PluginInterface::printer(const Device &key) const
{
    if (key != Device::PhotoPrinter && key != Device::ReceiptPrinter)
        return {};
    return qSharedPointerObjectCast<IPrinter>(device(key));
}

// An invalid answer counts as none: sysParameter("x", 5) before init, or with no receiver, returns
// 5.
QVariant PluginInterface::sysParameter(const QString &name, const QVariant &defaultValue) const
{
    const QVariant answer = d_func()->requestParameter(ParameterType::SysParameter, name);
    return answer.isValid() ? answer : defaultValue;
}

QVariant PluginInterface::appParameter(const QString &name, const QVariant &defaultValue) const
{
    const QVariant answer = d_func()->requestParameter(ParameterType::AppParameter, name);
    return answer.isValid() ? answer : defaultValue;
}

// QVariant::toMap gives an empty map for an answer that is not a map, such as a string.
QMap<QString, QVariant> PluginInterface::emailParameters() const
{
    return d_func()->requestParameter(ParameterType::EmailParameters, QString()).toMap();
}

QMap<QString, QVariant> PluginInterface::sysParameterGroup(const QString &group) const
{
    return d_func()->requestParameter(ParameterType::SysParameterGroup, group).toMap();
}

QMap<QString, QVariant> PluginInterface::appParameterGroup(const QString &group) const
{
    return d_func()->requestParameter(ParameterType::AppParameterGroup, group).toMap();
}

// QObject's own handling never passes close events to closeEvent, so this route is what reaches
// the virtual.
bool PluginInterface::event(QEvent *event)
{
    if (event->type() == QEvent::Close) {
        closeEvent(static_cast<QCloseEvent *>(event));
        return true;
    }
    return QObject::event(event);
}

void PluginInterface::closeEvent(QCloseEvent *event)
{
    event->accept();
}

// Each callback here has an empty body, so a subclass overrides only the events it needs.
void PluginInterface::callbackLanguage(const QString &)
{ }
void PluginInterface::callbackInteraction(const bool &)
{ }
void PluginInterface::callbackNetworkPing(const double &)
{ }
void PluginInterface::callbackNetworkSignal(const int &)
{ }
void PluginInterface::callbackBatteryPercent(const int &)
{ }
void PluginInterface::callbackBatteryVoltage(const double &)
{ }
void PluginInterface::callbackBatteryStatus(const BatteryState &)
{ }
void PluginInterface::callbackChargeState(const ChargeState &)
{ }
void PluginInterface::callbackMicLevel(const int &)
{ }
void PluginInterface::callbackSoundLevel(const int &)
{ }
void PluginInterface::callbackJoy(const QVector<double> &, const QVector<int> &)
{ }
void PluginInterface::callbackDriveMode(const DriveMode &)
{ }
void PluginInterface::callbackDriveStatus(const MovementStatus &)
{ }
void PluginInterface::callbackDriveChargerStatus(const ChargerMovementStatus &)
{ }
void PluginInterface::callbackFindFrontObstacle()
{ }
void PluginInterface::callbackPeoplePresenceChanged(const bool &)
{ }
void PluginInterface::callbackTTSProcess(const bool &, const QUuid &)
{ }
void PluginInterface::callbackASRVariant(const QUuid &, const QString &)
{ }
void PluginInterface::callbackASRResult(const QUuid &, const QString &)
{ }
void PluginInterface::callbackASRProcess(const bool &)
{ }
void PluginInterface::callbackASRSpeech(const bool &)
{ }
void PluginInterface::callbackAnswerResult(const QSharedPointer<Answer> &)
{ }
void PluginInterface::callbackFaceGeneral(const long long &)
{ }
void PluginInterface::callbackFaceInfo(const QVector<QSharedPointer<FaceInfo>> &)
{ }
void PluginInterface::callbackFaceRect(const QVector<QSharedPointer<FaceRect>> &)
{ }
void PluginInterface::callbackFaceSpeech(const long long &, const bool &)
{ }
void PluginInterface::callbackFaceRecognizeStatus(const FaceRecognizeStatus &)
{ }
void PluginInterface::callbackFaceAddStatus(const FaceTrainStatus &)
{ }
void PluginInterface::callbackJoySpeech(const bool &)
{ }
void PluginInterface::callbackScriptEnd()
{ }
void PluginInterface::callbackOperatorControl(const bool &)
{ }
void PluginInterface::callbackOperatorResponse(const unsigned char &)
{ }
void PluginInterface::callbackParametersUpdate()
{ }
void PluginInterface::callbackSipStatus(const SipStatus &, const QString &)
{ }
void PluginInterface::callbackSipDtmf(const QString &)
{ }
