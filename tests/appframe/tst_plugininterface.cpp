/*
 * Tests the plugin base class PluginInterface against an ApplicationManager filled with Standin
 * devices and installed applications. Each test builds a manager, registers devices or
 * applications on it, calls init with a system name, and then checks what the plugin hands out.
 * Devices, applications and the speech, recognition and interaction services come back as proxy
 * objects parented to the plugin. Languages, macros, users and parameters are forwarded to the
 * manager. Proxies stay unconnected until wireProxy links them, so unwired calls give defaults.
 * Other tests drive start, stop, the central widget and close events, and check which objects
 * outlive the plugin.
 */
#include "applicationmanager.h"
#include "applicationproxy.h"
#include "objectthread.h"
#include "plugininterface.h"
#include "proxywiring.h"
#include "standindispenser.h"
#include "standinjoystick.h"
#include "standinkeyboard.h"
#include "standinmacrosreplacer.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinreader.h"
#include "standinscanner.h"
#include "standinttsservice.h"
#include "standinusersdatabase.h"
#include "testapplications.h"

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace {

using velkaron::test::installedApplication;

// A device that answers the meta-object cast for the interface names it is given, as a
// device implementing several interfaces would.
class ClaimingDevice : public IDevice
{
public:
    // Keeps the names as given; each one is later compared byte for byte with the name Qt asks
    // for, so case and suffixes matter.
    explicit ClaimingDevice(const QByteArrayList &interfaces)
        : m_interfaces(interfaces)
    { }

    // Answers this object for each listed interface name and otherwise lets IDevice decide, so the
    // plugin's interface probing sees the listed names plus whatever IDevice itself reports.
    void *qt_metacast(const char *name) override
    {
        if (m_interfaces.contains(QByteArray(name)))
            return this;
        return IDevice::qt_metacast(name);
    }

private:
    QByteArrayList m_interfaces;
};

// Builds a fresh device for a row's kind string. A kind starting with claims: yields a
// ClaimingDevice whose interface names follow the prefix, comma separated; the other kinds come
// from the table, and null gives an empty pointer for the null-device row.
QSharedPointer<IDevice> makeDevice(const QString &kind)
{
    // Built once, but each entry is a factory, so every call returns a new device and no two test
    // rows share one.
    static const QHash<QString, std::function<QSharedPointer<IDevice>()>> standins {
        {QStringLiteral("keyboard"), [] { return QSharedPointer<StandinKeyboard>::create(); }},
        {QStringLiteral("joystick"), [] { return QSharedPointer<StandinJoystick>::create(); }},
        {QStringLiteral("printer"), [] { return QSharedPointer<StandinPrinter>::create(); }},
        {QStringLiteral("terminal"),
            [] { return QSharedPointer<StandinPaymentTerminal>::create(); }},
        {QStringLiteral("reader"), [] { return QSharedPointer<StandinReader>::create(); }},
        {QStringLiteral("dispenser"), [] { return QSharedPointer<StandinDispenser>::create(); }},
        {QStringLiteral("scanner"), [] { return QSharedPointer<StandinScanner>::create(); }},
        {QStringLiteral("null"), [] { return QSharedPointer<IDevice>(); }},
    };
    if (kind.startsWith(QLatin1String("claims:"))) {
        // Skips the seven characters of the prefix: claims:IScanner,IPrinter leaves
        // IScanner,IPrinter, which splits into two names.
        const QByteArray names = kind.mid(7).toLatin1();
        // An empty remainder gives an empty list, since splitting an empty array would give a list
        // holding one empty name.
        return QSharedPointer<ClaimingDevice>::create(
            names.isEmpty() ? QByteArrayList() : names.split(','));
    }
    // Looks up the factory for the kind and calls it at once.
    return standins.value(kind)();
}

// A plugin whose application refuses to close.
class StubbornPlugin : public PluginInterface
{
public:
    // Counts each close event and ignores it, which tells the sender the close was refused; the
    // closeEvent test checks the event ends up not accepted.
    void closeEvent(QCloseEvent *event) override
    {
        ++closeEvents;
        event->ignore();
    }
    // Read by the test after sendEvent to check the handler ran exactly once.
    int closeEvents = 0;
};

// The proxies' class names, for comparing what was built.
QByteArray classOf(const QSharedPointer<IDevice> &device)
{
    // Gives an empty array for a null pointer, so rows expecting no proxy compare equal to an
    // empty expected name.
    return device ? QByteArray(device->metaObject()->className()) : QByteArray();
}

} // namespace

// Registers Device with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Device)

// The plugin base class: proxies it builds at init, what it forwards to the manager, its
// parameter requests, the screen and lifecycle, and who owns what.
class tst_PluginInterface : public QObject
{
    Q_OBJECT

private slots:
    void deviceProxies_data();
    void deviceProxies();
    void typedDeviceAccessors();
    void secondInitAddsAndReplaces();
    void proxiesAreUnconnectedUntilTheHostWiresThem();

    void applicationProxies();
    void ownApplication();
    void forwardedToTheManager();

    void parameters_data();
    void parameters();
    void parameterAnswerFromAnotherThread();

    void lifecycle();
    void replacingTheCentralWidget();
    void centralWidgetDestroyedByItsParent();
    void closeEvent_data();
    void closeEvent();

    void proxiesHeldPastThePlugin();
};

void tst_PluginInterface::deviceProxies_data()
{
    // Each row registers one device made by makeDevice under the key column and expects the proxy
    // class named in the last column.
    QTest::addColumn<QString>("device");
    QTest::addColumn<Device>("key");
    QTest::addColumn<QByteArray>("proxy"); // empty for a null entry

    QTest::newRow("keyboard") << "keyboard" << Device::Keyboard << QByteArray("KeyboardProxy");
    QTest::newRow("joystick") << "joystick" << Device::Joystick << QByteArray("JoystickProxy");
    QTest::newRow("photo printer")
        << "printer" << Device::PhotoPrinter << QByteArray("PrinterProxy");
    QTest::newRow("receipt printer")
        << "printer" << Device::ReceiptPrinter << QByteArray("PrinterProxy");
    QTest::newRow("payment terminal")
        << "terminal" << Device::PaymentTerminal << QByteArray("PaymentTerminalProxy");
    // A key outside the named values still gets a ReaderProxy, so the proxy type follows the
    // device's interfaces, not its key.
    QTest::newRow("reader under a host's own key")
        << "reader" << Device(0x40) << QByteArray("ReaderProxy");
    QTest::newRow("dispenser") << "dispenser" << Device::Dispenser << QByteArray("DispenserProxy");
    QTest::newRow("passport scanner")
        << "scanner" << Device::PassportScanner << QByteArray("ScannerProxy");
    QTest::newRow("document scanner")
        << "scanner" << Device::DocumentScanner << QByteArray("ScannerProxy");
    // The interfaces are tried in a fixed order; the first one implemented wins.
    QTest::newRow("printer and scanner")
        << "claims:IScanner,IPrinter" << Device::DocumentScanner << QByteArray("PrinterProxy");
    // The claims rows list the interfaces in the reverse of the order the plugin tries them, so
    // the winner shows the plugin's order rather than the device's. The key does not decide
    // either: the printer-and-scanner row under a scanner key gets a PrinterProxy.
    QTest::newRow("keyboard before joystick")
        << "claims:IJoystick,IKeyboard" << Device::Joystick << QByteArray("KeyboardProxy");
    QTest::newRow("payment terminal before reader")
        << "claims:IReader,IPaymentTerminal" << Device(0x40) << QByteArray("PaymentTerminalProxy");
    QTest::newRow("reader before dispenser")
        << "claims:IDispenser,IReader" << Device::Dispenser << QByteArray("ReaderProxy");
    QTest::newRow("dispenser before scanner")
        << "claims:IScanner,IDispenser" << Device::Dispenser << QByteArray("DispenserProxy");
    // No names at all: the device implements no known interface and the plugin makes no entry for
    // it.
    QTest::newRow("no known interface") << "claims:" << Device::Keyboard << QByteArray();
    // Wrong case, a missing leading letter and an extra suffix all fail the exact match in
    // ClaimingDevice, so no proxy is built.
    QTest::newRow("class names only, not look-alikes")
        << "claims:iprinter,Printer,IPrinterX" << Device::PhotoPrinter << QByteArray();
    // A null device registered under a key yields no entry either.
    QTest::newRow("null device") << "null" << Device::ReceiptPrinter << QByteArray();
}

void tst_PluginInterface::deviceProxies()
{
    QFETCH(QString, device);
    QFETCH(Device, key);
    QFETCH(QByteArray, proxy);

    // The device is registered before init because init builds the proxies from what the manager
    // holds at that moment.
    auto manager = QSharedPointer<ApplicationManager>::create();
    const QSharedPointer<IDevice> registered = makeDevice(device);
    manager->appendDevice(key, registered);
    PluginInterface plugin;
    plugin.init(QStringLiteral("quiz"), manager);

    const QSharedPointer<IDevice> built = plugin.device(key);
    QCOMPARE(classOf(built), proxy);
    // A built proxy is a new object owned by the plugin through its QObject parent, never the
    // registered device handed back.
    if (built) {
        QVERIFY(built != registered);
        QCOMPARE(built->parent(), &plugin);
    }
    // Only the registered key has an entry.
    QVERIFY(plugin.device(key == Device::Keyboard ? Device::Joystick : Device::Keyboard).isNull());
}

void tst_PluginInterface::typedDeviceAccessors()
{
    // Before init there is no manager, so the typed accessors answer null.
    PluginInterface plugin;
    QVERIFY(plugin.keyboard().isNull());

    auto manager = QSharedPointer<ApplicationManager>::create();
    plugin.init(QStringLiteral("quiz"), manager);
    // An empty manager at init gives no entries, so both the typed accessor and device() answer
    // null.
    QVERIFY(plugin.keyboard().isNull());
    QVERIFY(plugin.device(Device::Keyboard).isNull());

    manager->appendDevice(Device::Keyboard, QSharedPointer<StandinKeyboard>::create());
    manager->appendDevice(Device::Joystick, QSharedPointer<StandinJoystick>::create());
    manager->appendDevice(Device::PhotoPrinter, QSharedPointer<StandinPrinter>::create());
    manager->appendDevice(
        Device::PaymentTerminal, QSharedPointer<StandinPaymentTerminal>::create());
    // A printer under the receipt printer's key and a scanner under a printer's key.
    manager->appendDevice(Device::ReceiptPrinter, QSharedPointer<StandinScanner>::create());
    PluginInterface full;
    full.init(QStringLiteral("quiz"), manager);

    // Each typed accessor returns the same proxy object as device() for its key, not a second
    // proxy.
    QCOMPARE(full.keyboard(), full.device(Device::Keyboard));
    QVERIFY(full.keyboard());
    QCOMPARE(full.joystick(), full.device(Device::Joystick));
    QVERIFY(full.joystick());
    QCOMPARE(full.paymentTerminal(), full.device(Device::PaymentTerminal));
    QVERIFY(full.paymentTerminal());
    QCOMPARE(full.printer(Device::PhotoPrinter), full.device(Device::PhotoPrinter));
    QVERIFY(full.printer(Device::PhotoPrinter));

    // printer() answers for the two printer keys only, and only with a printer.
    QVERIFY(full.printer(Device::Keyboard).isNull());
    // The receipt printer key holds a ScannerProxy here: device() returns it, but printer() gives
    // null because the entry is not a printer.
    QVERIFY(full.device(Device::ReceiptPrinter));
    QVERIFY(full.printer(Device::ReceiptPrinter).isNull());

    // A keyboard registered under the joystick's key is no joystick.
    manager->appendDevice(Device::Joystick, QSharedPointer<StandinKeyboard>::create());
    // Appending under the Joystick key again makes the keyboard the entry this init sees; device()
    // finds a proxy there while joystick() answers null, since the typed accessor checks the
    // entry's interface.
    PluginInterface mixed;
    mixed.init(QStringLiteral("quiz"), manager);
    QVERIFY(mixed.device(Device::Joystick));
    QVERIFY(mixed.joystick().isNull());
}

void tst_PluginInterface::secondInitAddsAndReplaces()
{
    // Two applications and two devices go in before the first init; the second init runs against a
    // changed device set and another system name.
    auto manager = QSharedPointer<ApplicationManager>::create();
    manager->appendApplication(installedApplication(QStringLiteral("menu")));
    manager->appendApplication(installedApplication(QStringLiteral("quiz")));
    manager->appendDevice(Device::Keyboard, QSharedPointer<StandinKeyboard>::create());
    manager->appendDevice(Device::PhotoPrinter, QSharedPointer<StandinPrinter>::create());

    PluginInterface plugin;
    plugin.init(QStringLiteral("quiz"), manager);
    // Kept to compare identities after the second init.
    const auto firstApplications = plugin.applications();
    const auto firstSpeech = plugin.TTSService();
    const auto firstRecognition = plugin.ASRService();
    const auto firstInteraction = plugin.interactionService();
    const auto firstKeyboard = plugin.device(Device::Keyboard);
    const auto firstPrinter = plugin.device(Device::PhotoPrinter);
    QCOMPARE(firstApplications.size(), 2);
    QVERIFY(firstSpeech && firstRecognition && firstInteraction);

    // After clearing, the keyboard is a new device, the dispenser is new and the photo printer is
    // not registered again.
    manager->clearDevices();
    manager->appendDevice(Device::Keyboard, QSharedPointer<StandinKeyboard>::create());
    manager->appendDevice(Device::Dispenser, QSharedPointer<StandinDispenser>::create());
    plugin.init(QStringLiteral("menu"), manager);

    const auto applications = plugin.applications();
    // Applications are appended on each init, not replaced. Two from the first init plus two from
    // the second make four; the first two are the same proxy objects as before, and the names
    // repeat menu, quiz, menu, quiz.
    QCOMPARE(applications.size(), 4);
    QCOMPARE(applications.mid(0, 2), firstApplications);
    QStringList names;
    for (const auto &application : applications)
        names.append(application->info()->systemName());
    QCOMPARE(names,
        (QStringList {QStringLiteral("menu"), QStringLiteral("quiz"), QStringLiteral("menu"),
            QStringLiteral("quiz")}));

    // Each service gets a new proxy on the second init.
    QVERIFY(plugin.TTSService() && plugin.TTSService() != firstSpeech);
    QVERIFY(plugin.ASRService() && plugin.ASRService() != firstRecognition);
    QVERIFY(plugin.interactionService() && plugin.interactionService() != firstInteraction);
    // A key registered again gets a new proxy.
    QVERIFY(plugin.keyboard() && plugin.device(Device::Keyboard) != firstKeyboard);
    QCOMPARE(plugin.device(Device::PhotoPrinter), firstPrinter); // no longer registered: kept
    // A key registered only for the second init gets its proxy then.
    QCOMPARE(classOf(plugin.device(Device::Dispenser)), QByteArray("DispenserProxy"));
    // The new system name counts from now on.
    QCOMPARE(plugin.appInfo()->systemName(), QStringLiteral("menu"));
}

void tst_PluginInterface::proxiesAreUnconnectedUntilTheHostWiresThem()
{
    auto manager = QSharedPointer<ApplicationManager>::create();
    auto printer = QSharedPointer<StandinPrinter>::create();
    manager->appendDevice(Device::ReceiptPrinter, printer);
    PluginInterface plugin;
    plugin.init(QStringLiteral("quiz"), manager);
    const QString ticket = QStringLiteral("/nonexistent/ticket.png");

    // Right after init the proxies are linked to nothing: the print call fails, speech returns a
    // null job id and the registered printer records no call.
    QVERIFY(!plugin.printer(Device::ReceiptPrinter)->startPrint(ticket));
    QVERIFY(plugin.TTSService()->start(QStringLiteral("hello")).isNull());
    QCOMPARE(printer->calls().count(QStringLiteral("startPrint")), 0);

    // What the host does after init.
    StandinTTSService speech;
    // wireProxy links each proxy to the object behind it; the casts are needed because the
    // accessors return interface pointers.
    standins::wireProxy(
        static_cast<PrinterProxy *>(plugin.printer(Device::ReceiptPrinter).data()), printer.data());
    standins::wireProxy(static_cast<TTSServiceProxy *>(plugin.TTSService().data()), &speech);

    // Once wired, the call reaches StandinPrinter with the same path, and the job id is the one
    // StandinTTSService reports as current.
    QVERIFY(plugin.printer(Device::ReceiptPrinter)->startPrint(ticket));
    QCOMPARE(printer->calls().last(QStringLiteral("startPrint")), QVariantList {ticket});
    const QUuid job = plugin.TTSService()->start(QStringLiteral("hello"));
    QVERIFY(!job.isNull());
    QCOMPARE(job, speech.currentJob());
}

void tst_PluginInterface::applicationProxies()
{
    auto manager = QSharedPointer<ApplicationManager>::create();
    // Five entries: menu, one Application with no data, quiz, one installed with an empty name,
    // and a second quiz. Look-ups can then be checked for first match and for skipping entries
    // without data.
    QList<QSharedPointer<Application>> registered {installedApplication(QStringLiteral("menu")),
        QSharedPointer<Application>::create(), // without data: no description
        installedApplication(QStringLiteral("quiz")), installedApplication(QString()),
        installedApplication(QStringLiteral("quiz"))};
    for (const auto &application : registered)
        manager->appendApplication(application);
    // Finish status 3 and the data won are set on the first quiz, to see them come back unchanged
    // through its proxy.
    registered.at(2)->setReturnData(
        RetData {static_cast<RetData::FinishStatus>(3), QStringLiteral("won")});

    PluginInterface plugin;
    // Before init the plugin has no list, and both look-ups answer null.
    QVERIFY(plugin.applications().isEmpty());
    QVERIFY(plugin.application(QStringLiteral("quiz")).isNull());
    QVERIFY(plugin.lastApplication().isNull());
    plugin.init(QStringLiteral("menu"), manager);

    // One proxy per registered application in the same order, each parented to the plugin and
    // answering the same data, info and model objects as its application.
    const QList<QSharedPointer<IApplication>> proxies = plugin.applications();
    QCOMPARE(proxies.size(), registered.size());
    for (int i = 0; i < proxies.size(); ++i) {
        QVERIFY(qobject_cast<ApplicationProxy *>(proxies.at(i).data()));
        QCOMPARE(proxies.at(i)->parent(), &plugin);
        QCOMPARE(proxies.at(i)->data(), registered.at(i)->data());
        QCOMPARE(proxies.at(i)->info(), registered.at(i)->info());
        QCOMPARE(proxies.at(i)->model(), registered.at(i)->model());
    }

    // Look-ups give proxies; exact names; the first match; entries without description skipped.
    QCOMPARE(plugin.application(QStringLiteral("quiz")), proxies.at(2));
    // The empty name finds the nameless entry at index 3; the entry at index 1, which has no data,
    // is passed over even though it comes first.
    QCOMPARE(plugin.application(QString()), proxies.at(3));
    QVERIFY(plugin.application(QStringLiteral("Quiz")).isNull());
    // No last application yet: its name is empty, which the nameless application matches.
    QCOMPARE(plugin.lastApplication(), proxies.at(3));
    // Once the manager names quiz as last, the first quiz proxy at index 2 is returned, not the
    // second one at index 4.
    manager->setLastApplication(QStringLiteral("quiz"));
    QCOMPARE(plugin.lastApplication(), proxies.at(2));

    // Results travel through the proxy; start is left for the host to connect.
    const auto quiz = plugin.application(QStringLiteral("quiz"));
    QCOMPARE(int(quiz->finishStatus()), 3);
    QCOMPARE(quiz->returnData(), QVariant(QStringLiteral("won")));
    // Counts start emissions on the real application; the lambda returns true, which becomes
    // start's result.
    int startRequests = 0;
    connect(registered.at(2).data(),
        qOverload<const QString &, const QStringList &>(&Application::start),
        [&startRequests] { return ++startRequests > 0; });
    // Through the proxy, start is not connected to the application: it returns false and the
    // counter stays at zero, while a direct call on the application reaches the lambda.
    QVERIFY(!quiz->start({}));
    QCOMPARE(startRequests, 0);
    QVERIFY(registered.at(2)->start({}));
    QCOMPARE(startRequests, 1);

    // The proxy does not keep the application: once the host lets it go, the proxy answers
    // defaults.
    manager->clearApplications();
    // Taken after the manager drops its references, so registered holds the last strong one and
    // clearing it must destroy menu.
    QWeakPointer<Application> menu = registered.at(0);
    registered.clear();
    QVERIFY(menu.isNull());
    // With the applications gone, the proxies answer a null info and Normal status.
    QVERIFY(proxies.at(0)->info().isNull());
    QCOMPARE(proxies.at(2)->finishStatus(), RetData::Normal);
}

void tst_PluginInterface::ownApplication()
{
    // The folder is given to installedApplication and must come back unchanged from appFolder.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("apps/quiz"));
    auto manager = QSharedPointer<ApplicationManager>::create();
    const auto menu = installedApplication(QStringLiteral("menu"), QStringLiteral("/opt/menu"));
    const auto quiz = installedApplication(QStringLiteral("quiz"), folder);
    manager->appendApplication(menu);
    manager->appendApplication(quiz);

    PluginInterface plugin;
    // Before init the own-application accessors are empty.
    QCOMPARE(plugin.appFolder(), QString());
    QVERIFY(plugin.appInfo().isNull());
    QVERIFY(plugin.appConfigModel().isNull());

    plugin.init(QStringLiteral("quiz"), manager);
    // init finds the own application by the system name and reads its folder.
    QCOMPARE(plugin.appFolder(), folder);
    // The manager's own objects, not answers through a proxy.
    QCOMPARE(plugin.appInfo(), quiz->info());
    QCOMPARE(plugin.appConfigModel(), quiz->model());

    PluginInterface stranger;
    // A name no application carries leaves all three empty.
    stranger.init(QStringLiteral("unregistered"), manager);
    QCOMPARE(stranger.appFolder(), QString());
    QVERIFY(stranger.appInfo().isNull());
    QVERIFY(stranger.appConfigModel().isNull());

    // Registered, but without data.
    auto bare = QSharedPointer<ApplicationManager>::create();
    // An Application without data does not match even an empty system name, so appFolder and
    // appInfo stay empty.
    bare->appendApplication(QSharedPointer<Application>::create());
    PluginInterface withoutData;
    withoutData.init(QString(), bare);
    QCOMPARE(withoutData.appFolder(), QString());
    QVERIFY(withoutData.appInfo().isNull());
}

void tst_PluginInterface::forwardedToTheManager()
{
    PluginInterface plugin;
    // Before init nothing is forwarded, and every accessor answers empty or null.
    QVERIFY(plugin.languages().isEmpty());
    QVERIFY(plugin.macrosReplacer().isNull());
    QVERIFY(plugin.databaseUsers().isNull());
    QVERIFY(plugin.interviewService().isNull());
    QVERIFY(plugin.TTSService().isNull());
    QVERIFY(plugin.ASRService().isNull());
    QVERIFY(plugin.interactionService().isNull());

    auto manager = QSharedPointer<ApplicationManager>::create();
    plugin.init(QStringLiteral("quiz"), manager);
    // After init the three services are proxies even though nothing was installed on the manager,
    // while macrosReplacer stays null until one is installed.
    QVERIFY(plugin.macrosReplacer().isNull());
    QCOMPARE(
        QByteArray(plugin.TTSService()->metaObject()->className()), QByteArray("TTSServiceProxy"));
    QCOMPARE(
        QByteArray(plugin.ASRService()->metaObject()->className()), QByteArray("ASRServiceProxy"));
    QCOMPARE(QByteArray(plugin.interactionService()->metaObject()->className()),
        QByteArray("InteractionServiceProxy"));

    // Installed after init: the plugin asks the manager each time.
    const QMap<QString, QString> languages {{QStringLiteral("en_US"), QStringLiteral("English")}};
    auto replacer = QSharedPointer<StandinMacrosReplacer>::create();
    auto users = QSharedPointer<StandinUsersDatabase>::create();
    // These are installed after init, yet the plugin returns them, so each call asks the manager
    // instead of keeping what init saw.
    manager->setLanguages(languages);
    manager->installMacrosReplacer(replacer);
    manager->installUsersDatabase(users);
    QCOMPARE(plugin.languages(), languages);
    QCOMPARE(plugin.macrosReplacer(), replacer);
    QCOMPARE(plugin.databaseUsers(), users);
    // interviewService stays null; nothing here installs one.
    QVERIFY(plugin.interviewService().isNull());
}

void tst_PluginInterface::parameters_data()
{
    // operation names the plugin method to call, connected says whether anyone answers the
    // manager's parameter signal, answer is what that receiver returns, request is what it saw and
    // result is what the plugin must return.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QStringList>("request"); // type, application name, name
    QTest::addColumn<QVariant>("result");

    const QVariantMap mail {
        {QStringLiteral("host"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), 2525}};
    // The request expected for sysParameter with name x: type 0, no application name, name x.
    const QStringList robotX {QStringLiteral("0"), QString(), QStringLiteral("x")};

    QTest::newRow("robot parameter, nothing connected")
        << "sysParameter" << false << QVariant() << QStringList() << QVariant(5);
    // An invalid answer counts as no answer, so the default 5 comes back.
    QTest::newRow("robot parameter, invalid answer")
        << "sysParameter" << true << QVariant() << robotX << QVariant(5);
    QTest::newRow("robot parameter answered")
        << "sysParameter" << true << QVariant(QStringLiteral("7")) << robotX
        << QVariant(QStringLiteral("7"));
    // Valid although null: returned as it is, not replaced by the default.
    QTest::newRow("robot parameter, null answer of a type")
        << "sysParameter" << true << QVariant(QVariant::String) << robotX
        << QVariant(QVariant::String);
    QTest::newRow("application parameter, nothing connected")
        << "appParameter" << false << QVariant() << QStringList() << QVariant(5);
    // appParameter sends the system name given to init, quiz, as the application name; the robot
    // and e-mail requests send an empty one.
    QTest::newRow("application parameter answered")
        << "appParameter" << true << QVariant(false)
        << QStringList {QStringLiteral("1"), QStringLiteral("quiz"), QStringLiteral("x")}
        << QVariant(false);
    QTest::newRow("e-mail parameters, nothing connected")
        << "emailParameters" << false << QVariant() << QStringList() << QVariant(QVariantMap());
    // The e-mail request carries neither an application name nor a name.
    QTest::newRow("e-mail parameters answered")
        << "emailParameters" << true << QVariant(mail)
        << QStringList {QStringLiteral("2"), QString(), QString()} << QVariant(mail);
    QTest::newRow("robot group answered")
        << "sysParameterGroup" << true << QVariant(mail)
        << QStringList {QStringLiteral("3"), QString(), QStringLiteral("x")} << QVariant(mail);
    // Group requests fall back to an empty map, both on an invalid answer and on an answer that is
    // not a map.
    QTest::newRow("robot group, invalid answer")
        << "sysParameterGroup" << true << QVariant()
        << QStringList {QStringLiteral("3"), QString(), QStringLiteral("x")}
        << QVariant(QVariantMap());
    QTest::newRow("application group answered")
        << "appParameterGroup" << true << QVariant(mail)
        << QStringList {QStringLiteral("4"), QStringLiteral("quiz"), QStringLiteral("x")}
        << QVariant(mail);
    QTest::newRow("application group, answer that is no map")
        << "appParameterGroup" << true << QVariant(QStringLiteral("x"))
        << QStringList {QStringLiteral("4"), QStringLiteral("quiz"), QStringLiteral("x")}
        << QVariant(QVariantMap());
}

void tst_PluginInterface::parameters()
{
    QFETCH(QString, operation);
    QFETCH(bool, connected);
    QFETCH(QVariant, answer);
    QFETCH(QStringList, request);
    QFETCH(QVariant, result);

    // Calls the row's method with name x and default 5; any other operation falls through to
    // appParameterGroup.
    const auto ask = [&operation](const PluginInterface &plugin) -> QVariant {
        const QString name = QStringLiteral("x");
        if (operation == QLatin1String("sysParameter"))
            return plugin.sysParameter(name, 5);
        if (operation == QLatin1String("appParameter"))
            return plugin.appParameter(name, 5);
        if (operation == QLatin1String("emailParameters"))
            return plugin.emailParameters();
        if (operation == QLatin1String("sysParameterGroup"))
            return plugin.sysParameterGroup(name);
        return plugin.appParameterGroup(name);
    };

    // Before init there is nobody to ask.
    PluginInterface plugin;
    const QVariant beforeInit = ask(plugin);
    // Only sysParameter and appParameter end with Parameter; they give the default 5, while
    // emailParameters and the two group calls give an empty map.
    QCOMPARE(beforeInit,
        operation.endsWith(QLatin1String("Parameter")) ? QVariant(5) : QVariant(QVariantMap()));

    auto manager = QSharedPointer<ApplicationManager>::create();
    QList<QStringList> seen;
    if (connected) {
        // The receiver's context is the manager itself, in the same thread, so the connection is
        // direct and the lambda's return value becomes the signal's result.
        connect(manager.data(), &IApplicationManager::parameter, manager.data(),
            [&seen, answer](const ParameterRequest &req) {
                // The request is a fresh object of the caller's.
                seen.append({QString::number(int(req.type())), req.appName(), req.name()});
                // Returning a marker when the request has a parent makes the row fail if the
                // plugin ever parents the request.
                return req.parent() ? QVariant(QStringLiteral("has a parent")) : answer;
            });
    }
    plugin.init(QStringLiteral("quiz"), manager);

    const QVariant got = ask(plugin);
    QCOMPARE(got, result);
    // Checked apart from the value comparison so that a typed null answer cannot pass as an empty
    // value of the same type.
    QCOMPARE(got.isNull(), result.isNull());
    // A connected receiver sees exactly one request per call, with the row's fields; unconnected
    // rows see none.
    QCOMPARE(seen, connected ? QList<QStringList> {request} : QList<QStringList>());
}

void tst_PluginInterface::parameterAnswerFromAnotherThread()
{
    // The request lives on the caller's stack and is no meta-type: a receiver in another
    // thread cannot be reached, and the caller gets its default.
    auto manager = QSharedPointer<ApplicationManager>::create();
    // host is owned by hostOwner; thread is declared after it and so is destroyed first.
    auto *host = new QObject;
    std::unique_ptr<QObject> hostOwner(host);
    velkaron::test::ObjectThread thread;
    // With host in the other thread, the auto connection below is queued when the signal is
    // emitted.
    thread.adopt(host);
    connect(manager.data(), &IApplicationManager::parameter, host,
        [](const ParameterRequest &) { return QVariant(1); });
    PluginInterface plugin;
    plugin.init(QStringLiteral("quiz"), manager);

    // Qt warns that it cannot queue the request's type; ignoreMessage keeps the warning out of the
    // log and fails the test if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot queue arguments of type"));
    // No answer comes back, so the default 5 is returned.
    QCOMPARE(plugin.sysParameter(QStringLiteral("x"), 5), QVariant(5));
}

void tst_PluginInterface::lifecycle()
{
    QWidget container;
    PluginInterface plugin;
    QVERIFY(!plugin.centralWidget());
    QVERIFY(!plugin.isStarted());

    // stop without start: the same result, the flag stays clear.
    RetData result = plugin.stop();
    QCOMPARE(result.status, RetData::Normal);
    QVERIFY(!result.data.isValid());
    QVERIFY(!plugin.isStarted());
    // start sets the flag even with no central widget.
    plugin.start();
    QVERIFY(plugin.isStarted()); // also without a screen
    plugin.stop();

    // createWidget makes a plain, empty QWidget parented to the container, with the window flags
    // any child of the container would get.
    plugin.createWidget(&container);
    QWidget *screen = plugin.centralWidget();
    QVERIFY(screen);
    QCOMPARE(screen->parentWidget(), &container);
    QCOMPARE(QByteArray(screen->metaObject()->className()), QByteArray("QWidget"));
    // The temporary QWidget with the same parent supplies the flags to compare against and is
    // destroyed at the end of the statement.
    QCOMPARE(screen->windowFlags(), QWidget(&container).windowFlags());
    QVERIFY(screen->children().isEmpty());

    // The container is shown first so that start can make the screen visible.
    container.show();
    plugin.start();
    QVERIFY(plugin.isStarted());
    QVERIFY(screen->isVisible());

    // stop hides the screen, clears the flag and returns Normal with no data; start then shows it
    // again.
    result = plugin.stop();
    QVERIFY(!plugin.isStarted());
    QVERIFY(screen->isHidden());
    QCOMPARE(result.status, RetData::Normal);
    QVERIFY(!result.data.isValid());
    plugin.start();
    QVERIFY(screen->isVisible());

    const QStringList arguments {QStringLiteral("--level"), QStringLiteral("2")};
    QVERIFY(plugin.arguments().isEmpty());
    // Arguments are stored as given and returned unchanged; starting again keeps the plugin
    // started.
    plugin.setArguments(arguments);
    QCOMPARE(plugin.arguments(), arguments);
    plugin.start();
    QVERIFY(plugin.isStarted());

    // The screen belongs to the container, not to the plugin.
    QPointer<QWidget> watched = screen;
    {
        PluginInterface shortLived;
        // shortLived is destroyed with the screen set, and the deferred deletions are flushed
        // afterwards, so a deleteLater from its destructor would show here.
        shortLived.setCentralWidget(screen);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watched);
}

void tst_PluginInterface::replacingTheCentralWidget()
{
    QWidget container;
    container.show();
    PluginInterface plugin;
    // Both widgets are children of the shown container, so their visibility follows the plugin's
    // show and hide.
    auto *first = new QWidget(&container);
    auto *second = new QWidget(&container);
    QPointer<QWidget> firstAlive = first;
    QPointer<QWidget> secondAlive = second;

    plugin.setCentralWidget(first);
    plugin.start();
    QVERIFY(first->isVisible());

    // The same widget again: nothing happens to it.
    plugin.setCentralWidget(first);
    // Flushing deferred deletions shows that setting the same widget did not schedule its
    // deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(firstAlive);
    QVERIFY(first->isVisible());

    // Another one: the old one is hidden now and deleted on the next turn of the loop.
    plugin.setCentralWidget(second);
    // The old screen is hidden at once but deleted only when deferred deletions run, so it
    // survives until the flush.
    QCOMPARE(plugin.centralWidget(), second);
    QVERIFY(firstAlive);
    QVERIFY(first->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!firstAlive);

    // Null is a valid screen, too.
    plugin.setCentralWidget(nullptr);
    // Setting null hides the current screen and schedules its deletion the same way, and start
    // still works without a screen.
    QVERIFY(!plugin.centralWidget());
    QVERIFY(second->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!secondAlive);
    plugin.start();
    QVERIFY(plugin.isStarted());
}

void tst_PluginInterface::centralWidgetDestroyedByItsParent()
{
    // The parent widget owns the screen and may delete it while the plugin runs; the plugin
    // must not touch it afterwards.
    PluginInterface plugin;
    // The container is deleted while the plugin runs. The plugin then reports no central widget,
    // and stop, start and setting null all run without touching the deleted screen.
    auto *container = new QWidget;
    plugin.createWidget(container);
    plugin.start();
    delete container;

    QVERIFY(!plugin.centralWidget());
    const RetData result = plugin.stop();
    QCOMPARE(result.status, RetData::Normal);
    QVERIFY(!plugin.isStarted());
    plugin.start();
    plugin.setCentralWidget(nullptr);
    QVERIFY(plugin.isStarted());
}

void tst_PluginInterface::closeEvent_data()
{
    // stubborn picks StubbornPlugin, which refuses the close, over the base class, which accepts
    // it.
    QTest::addColumn<bool>("stubborn");
    QTest::newRow("default accepts") << false;
    QTest::newRow("application refuses") << true;
}

void tst_PluginInterface::closeEvent()
{
    QFETCH(bool, stubborn);

    // Deleted through a PluginInterface pointer in both cases.
    std::unique_ptr<PluginInterface> plugin(stubborn ? new StubbornPlugin : new PluginInterface);
    QCloseEvent close;
    close.setAccepted(stubborn); // the opposite of what the plugin decides

    // Handled either way; the sender reads the decision from the event.
    QVERIFY(QCoreApplication::sendEvent(plugin.get(), &close));
    // The accepted flag has flipped from its starting value, so the handler set it rather than
    // leaving it as it was.
    QCOMPARE(close.isAccepted(), !stubborn);
    if (stubborn)
        QCOMPARE(static_cast<StubbornPlugin *>(plugin.get())->closeEvents, 1);

    // Other events still reach QObject: a posted deletion deletes.
    QPointer<PluginInterface> watched = plugin.get();
    // release hands ownership to deleteLater; the flush then deletes the plugin, which the
    // QPointer watched reports as null.
    plugin.release()->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watched);
}

void tst_PluginInterface::proxiesHeldPastThePlugin()
{
    auto manager = QSharedPointer<ApplicationManager>::create();
    // One application and two devices, so the plugin builds proxies of each kind whose ownership
    // is checked below.
    manager->appendApplication(installedApplication(QStringLiteral("quiz")));
    manager->appendDevice(Device::Keyboard, QSharedPointer<StandinKeyboard>::create());
    manager->appendDevice(Device::PhotoPrinter, QSharedPointer<StandinPrinter>::create());
    QWidget container;

    auto *plugin = new PluginInterface;
    plugin->init(QStringLiteral("quiz"), manager);
    // Replaced by the second init while still held by the caller.
    QSharedPointer<ITTSService> replacedSpeech = plugin->TTSService();
    // The second init replaces the speech proxy, while replacedSpeech keeps the first one alive.
    plugin->init(QStringLiteral("quiz"), manager);
    plugin->createWidget(&container);
    QPointer<QWidget> screen = plugin->centralWidget();

    QSharedPointer<IKeyboard> keyboard = plugin->keyboard();
    QSharedPointer<IApplication> application = plugin->application(QStringLiteral("quiz"));
    QSharedPointer<ITTSService> speech = plugin->TTSService();
    // Held by nobody but the plugin.
    QPointer<QObject> printer = plugin->device(Device::PhotoPrinter).data();
    QPointer<QObject> recognition = plugin->ASRService().data();
    QVERIFY(printer && recognition);

    // Deleting the plugin destroys proxies only it holds and leaves the screen, which the
    // container owns. Proxies still held elsewhere are detached from it as parent instead of being
    // deleted.
    delete plugin;

    QVERIFY(!printer);
    QVERIFY(!recognition);
    QVERIFY(screen);
    for (QObject *held :
        {static_cast<QObject *>(keyboard.data()), static_cast<QObject *>(application.data()),
            static_cast<QObject *>(speech.data()), static_cast<QObject *>(replacedSpeech.data())})
        QVERIFY(held && !held->parent());
    // Still usable (unconnected: defaults).
    QVERIFY(application->info()->systemName() == QStringLiteral("quiz"));
    // The application proxy still reaches the manager's application, while the speech and keyboard
    // proxies, never wired, answer defaults.
    QVERIFY(speech->start(QStringLiteral("hello")).isNull());
    QVERIFY(!keyboard->isVisible());

    QPointer<QObject> keyboardWatch = keyboard.data();
    // The caller's pointer was the last reference, so resetting it deletes the keyboard proxy.
    keyboard.reset();
    QVERIFY(!keyboardWatch);
    application.reset();
    speech.reset();
    replacedSpeech.reset();
}

QTEST_MAIN(tst_PluginInterface)

#include "tst_plugininterface.moc"
