/*
 * Tests ApplicationManager as a registry: it looks up applications by system name, keeps devices
 * per key, holds one of each service and setting, and forwards parameter requests through its
 * parameter signal to whoever answers. It also covers Application, whose start(QStringList) emits
 * the start signal with its system name and returns the answer of a directly connected receiver.
 * ApplicationProxy is covered too: its accessors are signals that return defaults until they are
 * wired to an application. installedApplication gives an Application whose info carries the given
 * system name, while a bare Application has no data at all.
 */
#include "application.h"
#include "applicationdata.h"
#include "applicationmanager.h"
#include "applicationproxy.h"
#include "objectthread.h"
#include "standinkeyboard.h"
#include "standinmacrosreplacer.h"
#include "standinprinter.h"
#include "standinusersdatabase.h"
#include "testapplications.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

using velkaron::test::installedApplication;

// The interview store is a library class, not a platform service; the manager only keeps it.
class KeptInterviewService : public IInterviewService
{
public:
    // Answers false and an empty list to every call; the manager tests only compare the pointer
    // handed back.
    bool insertAnswer(const InterviewItemPtr &) override { return false; }
    QVector<InterviewItemPtr> getPrevious(
        const UserData &, const QDateTime &, const QDateTime &, const bool &) override
    {
        return {};
    }
};

// A manager whose host keeps its applications elsewhere.
class ForwardingManager : public ApplicationManager
{
public:
    // application(name) searches this override and not the list that appendApplication fills, as
    // lookupGoesThroughApplications shows.
    QList<QSharedPointer<IApplication>> applications() const override { return elsewhere; }
    QList<QSharedPointer<IApplication>> elsewhere;
};

} // namespace

// The registry of applications, devices and services, applications and their proxies, and
// parameter requests carried by the manager.
class tst_ApplicationManager : public QObject
{
    Q_OBJECT

private slots:
    void applicationLookup_data();
    void applicationLookup();
    void lookupGoesThroughApplications();
    void clearingReleasesOnlyTheManagersReferences();
    void devicesAreReplacedPerKey();
    void servicesAndSettings();

    void startWithoutDescription();
    void startAsksTheHost_data();
    void startAsksTheHost();
    void returnData();
    void proxyAnswersThroughTheApplication();

    void parameterRequests_data();
    void parameterRequests();
};

void tst_ApplicationManager::applicationLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("found"); // index into the registered list, -1 for none

    // Indexes refer to the registered list below. Entry 0 has no data and is skipped even for the
    // empty name, and entries 1 and 2 are both named x, so the first of them wins.
    QTest::newRow("first of two with the same name") << "x" << 1;
    QTest::newRow("single") << "menu" << 3;
    QTest::newRow("case-sensitive") << "X" << -1;
    QTest::newRow("unknown") << "nothing" << -1;
    QTest::newRow("empty name matches an empty system name") << "" << 4;
}

void tst_ApplicationManager::applicationLookup()
{
    QFETCH(QString, name);
    QFETCH(int, found);

    // Entries without data, and so without a description, are passed over.
    const QList<QSharedPointer<IApplication>> registered {QSharedPointer<Application>::create(),
        installedApplication(QStringLiteral("x")), installedApplication(QStringLiteral("x")),
        installedApplication(QStringLiteral("menu")), installedApplication(QString())};
    ApplicationManager manager;
    // appendApplication keeps order and duplicates, so lookup returns the earliest match.
    for (const auto &application : registered)
        manager.appendApplication(application);

    const QSharedPointer<IApplication> result = manager.application(name);
    if (found < 0)
        QVERIFY(result.isNull());
    else
        QCOMPARE(result, registered.at(found));
}

void tst_ApplicationManager::lookupGoesThroughApplications()
{
    ForwardingManager manager;
    manager.appendApplication(installedApplication(QStringLiteral("own")));
    const auto elsewhere = installedApplication(QStringLiteral("kept"));
    manager.elsewhere = {elsewhere};

    // own was appended but is not found, because lookup consults only applications().
    QVERIFY(manager.application(QStringLiteral("own")).isNull());
    QCOMPARE(manager.application(QStringLiteral("kept")), elsewhere);
}

void tst_ApplicationManager::clearingReleasesOnlyTheManagersReferences()
{
    ApplicationManager manager;
    auto held = installedApplication(QStringLiteral("quiz"));
    // The manager's entries are the only strong references to this application, so clearing has to
    // free it.
    QWeakPointer<Application> dropped = installedApplication(QStringLiteral("menu")).toWeakRef();
    manager.appendApplication(held);
    manager.appendApplication(dropped.toStrongRef());
    manager.appendApplication(held);
    // The same pointer appended twice is stored twice.
    QCOMPARE(manager.applications().size(), 3);

    auto printer = QSharedPointer<StandinPrinter>::create();
    manager.appendDevice(Device::ReceiptPrinter, printer);
    manager.clearApplications();
    manager.clearDevices();

    QVERIFY(manager.applications().isEmpty());
    QVERIFY(manager.devices().isEmpty());
    // Clearing drops only the manager's references: the application it alone held is freed, the
    // one the test holds lives on, and the printer stays connected.
    QVERIFY(dropped.isNull());
    QCOMPARE(held->info()->systemName(), QStringLiteral("quiz"));
    QVERIFY(printer->connected());
    const QWeakPointer<Application> watched = held;
    held.reset();
    // held was appended twice, so its deletion here shows that clearApplications released both
    // copies.
    QVERIFY(watched.isNull());
}

void tst_ApplicationManager::devicesAreReplacedPerKey()
{
    ApplicationManager manager;
    auto first = QSharedPointer<StandinPrinter>::create();
    auto second = QSharedPointer<StandinPrinter>::create();
    auto keyboard = QSharedPointer<StandinKeyboard>::create();
    manager.appendDevice(Device::ReceiptPrinter, first);
    manager.appendDevice(Device::Keyboard, keyboard);
    // One device may serve under several keys, and a later append under the same key replaces the
    // earlier device.
    manager.appendDevice(Device::PhotoPrinter, first);
    manager.appendDevice(Device::ReceiptPrinter, second);

    const QMap<Device, QSharedPointer<IDevice>> devices = manager.devices();
    // QMap yields its keys in ascending order, so this list also fixes the order of the three
    // Device values.
    QCOMPARE(devices.keys(),
        (QList<Device> {Device::Keyboard, Device::PhotoPrinter, Device::ReceiptPrinter}));
    QCOMPARE(devices.value(Device::ReceiptPrinter), second);
    QCOMPARE(devices.value(Device::PhotoPrinter), first);
    QCOMPARE(devices.value(Device::Keyboard), keyboard);
}

void tst_ApplicationManager::servicesAndSettings()
{
    ApplicationManager manager;
    QVERIFY(manager.macrosReplacer().isNull());
    QVERIFY(manager.databaseUsers().isNull());
    QVERIFY(manager.interviewService().isNull());
    QVERIFY(manager.languages().isEmpty());
    QCOMPARE(manager.lastApplication(), QString());

    auto replacer = QSharedPointer<StandinMacrosReplacer>::create();
    auto users = QSharedPointer<StandinUsersDatabase>::create();
    auto interviews = QSharedPointer<KeptInterviewService>::create();
    // Each install replaces the previous service, so the first replacer is dropped.
    manager.installMacrosReplacer(QSharedPointer<StandinMacrosReplacer>::create());
    manager.installMacrosReplacer(replacer);
    manager.installUsersDatabase(users);
    manager.installInterviewService(interviews);
    const QMap<QString, QString> languages {{QStringLiteral("en_US"), QStringLiteral("English")},
        {QStringLiteral("ru_RU"), QStringLiteral("Русский")}};
    manager.setLanguages(languages);
    manager.setLastApplication(QStringLiteral("quiz"));

    QCOMPARE(manager.macrosReplacer(), replacer);
    QCOMPARE(manager.databaseUsers(), users);
    QCOMPARE(manager.interviewService(), interviews);
    QCOMPARE(manager.languages(), languages);
    QCOMPARE(manager.lastApplication(), QStringLiteral("quiz"));
}

void tst_ApplicationManager::startWithoutDescription()
{
    Application application;
    QSignalSpy requests(
        &application, qOverload<const QString &, const QStringList &>(&Application::start));
    // A receiver that would answer yes is connected directly, which shows that the refusal comes
    // from the missing description and not from the host.
    connect(&application, qOverload<const QString &, const QStringList &>(&Application::start),
        [] { return true; });

    QVERIFY(application.data().isNull());
    QVERIFY(application.info().isNull());
    QVERIFY(application.model().isNull());
    // Without data there is no system name to send, so start returns false and emits nothing.
    QVERIFY(!application.start(QStringList {QStringLiteral("now")}));
    QCOMPARE(requests.count(), 0);
}

void tst_ApplicationManager::startAsksTheHost_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<bool>("started");

    QTest::newRow("nothing connected") << "none" << false;
    QTest::newRow("host answers yes") << "direct yes" << true;
    QTest::newRow("host answers no") << "direct no" << false;
    // A receiver in another thread gets the request queued; its answer cannot come back.
    QTest::newRow("queued receiver") << "queued yes" << false;
}

void tst_ApplicationManager::startAsksTheHost()
{
    QFETCH(QString, receiver);
    QFETCH(bool, started);

    const auto application = installedApplication(QStringLiteral("quiz"));
    const auto startSignal = qOverload<const QString &, const QStringList &>(&Application::start);
    QSignalSpy requests(application.data(), startSignal);
    QStringList received;
    QObject context;
    velkaron::test::ObjectThread thread;
    // The row name picks the receiver. The direct rows connect a lambda in this thread that
    // records the request and returns the row's answer.
    if (receiver.startsWith(QLatin1String("direct"))) {
        const bool answer = receiver.endsWith(QLatin1String("yes"));
        connect(application.data(), startSignal, &context,
            [&received, answer](const QString &name, const QStringList &arguments) {
                received = QStringList {name} + arguments;
                return answer;
            });
    } else if (receiver == QLatin1String("queued yes")) {
        // Once context lives in the helper thread, the automatic connection is queued, and the
        // signal's result stays at its default false.
        thread.adopt(&context);
        connect(application.data(), startSignal, &context, [] { return true; });
    }

    const QStringList arguments {QStringLiteral("--level"), QStringLiteral("2")};
    // The signal is emitted once in every row and carries the system name and the arguments. With
    // nothing connected it returns false.
    QCOMPARE(application->start(arguments), started);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("quiz"));
    QCOMPARE(requests.at(0).at(1).toStringList(), arguments);
    if (receiver.startsWith(QLatin1String("direct")))
        QCOMPARE(received, QStringList {QStringLiteral("quiz")} + arguments);
    // Starting is the host's work: the application's own record is untouched.
    QCOMPARE(application->finishStatus(), RetData::Normal);
    QVERIFY(!application->returnData().isValid());
}

void tst_ApplicationManager::returnData()
{
    Application application;
    QCOMPARE(application.finishStatus(), RetData::Normal);
    QVERIFY(!application.returnData().isValid());

    // Any integer is stored as a status, even one outside the named values, and the status and
    // value come back as set.
    application.setReturnData(
        RetData {static_cast<RetData::FinishStatus>(3), QStringLiteral("finished early")});
    QCOMPARE(int(application.finishStatus()), 3);
    QCOMPARE(application.returnData(), QVariant(QStringLiteral("finished early")));

    // A default RetData restores the initial state: Normal and an invalid variant.
    application.setReturnData(RetData {});
    QCOMPARE(application.finishStatus(), RetData::Normal);
    QVERIFY(!application.returnData().isValid());
}

void tst_ApplicationManager::proxyAnswersThroughTheApplication()
{
    const auto application = installedApplication(QStringLiteral("quiz"));
    application->setReturnData(
        RetData {static_cast<RetData::FinishStatus>(-7), QVariantList {1, QStringLiteral("a")}});

    ApplicationProxy proxy;
    // Unconnected proxy signals return default-constructed values: null pointers, Normal and an
    // invalid variant.
    QVERIFY(proxy.data().isNull());
    QVERIFY(proxy.info().isNull());
    QVERIFY(proxy.model().isNull());
    QCOMPARE(proxy.finishStatus(), RetData::Normal);
    QVERIFY(!proxy.returnData().isValid());

    // What the plugin connects: everything but start.
    IApplication *target = application.data();
    connect(&proxy, &ApplicationProxy::data, target, &IApplication::data);
    connect(&proxy, &ApplicationProxy::info, target, &IApplication::info);
    connect(&proxy, &ApplicationProxy::model, target, &IApplication::model);
    connect(&proxy, &ApplicationProxy::finishStatus, target, &IApplication::finishStatus);
    connect(&proxy, &ApplicationProxy::returnData, target, &IApplication::returnData);
    bool hostAsked = false;
    connect(application.data(),
        qOverload<const QString &, const QStringList &>(&Application::start),
        [&hostAsked] { return hostAsked = true; });

    // Each proxy signal returns what the connected application method returns, including a status
    // outside the named values.
    QCOMPARE(proxy.data(), application->data());
    QCOMPARE(proxy.info()->systemName(), QStringLiteral("quiz"));
    QCOMPARE(proxy.model(), application->model());
    QCOMPARE(int(proxy.finishStatus()), -7);
    QCOMPARE(proxy.returnData(), QVariant(QVariantList {1, QStringLiteral("a")}));
    // start is still unconnected, so the proxy answers false and the host's receiver is never
    // reached.
    QVERIFY(!proxy.start({}));
    QVERIFY(!hostAsked);

    connect(&proxy, &ApplicationProxy::start, target, &IApplication::start);
    // Once wired, the proxy's start runs Application::start, which emits the start signal and
    // returns the host's true.
    QVERIFY(proxy.start({}));
    QVERIFY(hostAsked);
}

void tst_ApplicationManager::parameterRequests_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("answer");

    // type is cast from the row's integer. An empty appName or name means the setter is not
    // called, and the receiver then sees empty strings.
    QTest::newRow("robot parameter") << 0 << ""
                                     << "/dialog/asrMaxFinalCount" << QVariant(3);
    QTest::newRow("application parameter") << 1 << "quiz"
                                           << "/game/rounds" << QVariant(QStringLiteral("5"));
    QTest::newRow("e-mail parameters")
        << 2 << ""
        << "" << QVariant(QVariantMap {{QStringLiteral("host"), QStringLiteral("mx")}});
    QTest::newRow("robot group") << 3 << ""
                                 << "dialog" << QVariant(QVariantMap());
    QTest::newRow("application group") << 4 << "quiz"
                                       << "game" << QVariant();
}

void tst_ApplicationManager::parameterRequests()
{
    QFETCH(int, type);
    QFETCH(QString, appName);
    QFETCH(QString, name);
    QFETCH(QVariant, answer);

    ApplicationManager manager;
    ParameterRequest request;
    // A new request defaults to SysParameter.
    QCOMPARE(request.type(), ParameterType::SysParameter);
    request.setType(static_cast<ParameterType>(type));
    if (!appName.isEmpty())
        request.setAppName(appName);
    if (!name.isEmpty())
        request.setName(name);

    // With no receiver the parameter signal returns an invalid variant.
    QVERIFY(!manager.parameter(request).isValid());

    QList<QStringList> seen;
    // The receiver records exactly what the manager forwards, which shows that the request reaches
    // it once and unchanged.
    connect(&manager, &IApplicationManager::parameter, &manager,
        [&seen, answer](const ParameterRequest &req) {
            seen.append({QString::number(int(req.type())), req.appName(), req.name()});
            return answer;
        });
    // The manager returns the receiver's answer as given, even an invalid variant or an empty map.
    QCOMPARE(manager.parameter(request), answer);
    QCOMPARE(seen, (QList<QStringList> {{QString::number(type), appName, name}}));
}

QTEST_MAIN(tst_ApplicationManager)

#include "tst_applicationmanager.moc"
