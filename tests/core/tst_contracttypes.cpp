/*
 * Checks that each argument type of the contracts is known to Qt's meta-type system by its written
 * name and survives a queued crossing between threads. Rows of namesAreRegistered compare a lookup
 * by name with the id qMetaTypeId gives. Rows of travelsAcrossThreads each hold a lambda that
 * makes one crossing through one of three helpers. relay carries a signal by its text from a
 * worker-thread standin to a proxy. callByName makes a queued slot call by name into a standin
 * that records it. sendFromWorker makes a queued call from a worker into Receiver.
 */
#include "iinteractionservice.h"
#include "interactionuserfilter.h"
#include "interviewitem.h"
#include "objectthread.h"
#include "proxywiring.h"
#include "standinasrservice.h"
#include "standindispenser.h"
#include "standininteractionservice.h"
#include "standinjoystick.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinscanner.h"
#include "standinttsservice.h"
#include "warningfreetest.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

/*
 * The argument types of the contract, carried once each through a queued connection between
 * two threads. Hosts connect by signature text as well as by member pointer, and a text
 * connection looks every type up by the name written in the signature, so the rows connect
 * and call by text.
 */

using Travel = std::function<void()>;
// Lets a whole crossing be a column of test data: QTest columns need a declared meta-type, and
// each row's lambda runs later in travelsAcrossThreads.
Q_DECLARE_METATYPE(Travel)
using TypeId = std::function<int()>;
// Defers the qMetaTypeId call to the test function, so the id is taken only after the lookup by
// name has been made.
Q_DECLARE_METATYPE(TypeId)

// Receives, in the test's thread, the types that no signal or slot of an interface carries:
// they travel as results and inside variants.
class Receiver : public QObject
{
    Q_OBJECT

public slots:
    // Each slot stores its value as a QVariant; sendFromWorker takes the first valid value as the
    // arrival, so a slot that left received invalid would read as nothing arrived.
    void takeTerminalState(payment::State state) { received = QVariant::fromValue(state); }
    void takeFilters(QList<InteractionFilter *> filters)
    {
        received = QVariant::fromValue(filters);
    }
    void takeItem(InterviewItemPtr item) { received = QVariant::fromValue(item); }
    void takeItems(QVector<InterviewItemPtr> items) { received = QVariant::fromValue(items); }

public:
    // Invalid until a slot runs; each sendFromWorker call makes a Receiver of its own.
    QVariant received;
};

// Emits a notification in the object's own thread, which the worker thread runs.
template<class Object, class Emit> static void emitIn(Object *object, Emit emitter)
{
    // With no connection type given, invokeMethod queues the functor when object lives in another
    // thread, so emitter runs there and the signal leaves from the worker.
    QMetaObject::invokeMethod(object, [object, emitter] { emitter(*object); });
}

// Relays `signal` of the object (living in a worker thread) to the same signal of a proxy
// in this thread by its text, as a host does, and returns what the proxy re-emitted.
template<class Proxy, class Standin, class Emit>
static QVariantList relay(const char *signal, Emit emitter)
{
    // The proxy lives in the test's thread; its re-emission reaches the spy only while this thread
    // spins an event loop, which spy.wait does.
    Proxy proxy;
    velkaron::test::InThread<Standin> standin;
    // Both ends take the SIGNAL() text, so the queued connection needs every argument type
    // registered under the exact name written there; a failed connect returns false and the row
    // reports it.
    if (!QObject::connect(standin.get(), signal, &proxy, signal, Qt::QueuedConnection))
        return {QStringLiteral("no such signal")};
    // Made before the emission, so nothing can arrive unrecorded.
    QSignalSpy spy(&proxy, signal);
    emitIn(standin.get(), emitter);
    // An arrival already in the spy counts even when wait reports a timeout.
    if (!spy.wait(5000) && spy.isEmpty())
        return {QStringLiteral("nothing arrived")};
    // Failures come back as a one-element list of text, so the row's comparison of value(0) shows
    // them.
    return spy.takeFirst();
}

// Calls a slot of the object (living in a worker thread) by name, queued, and returns the
// arguments the object recorded.
template<class Standin>
static QVariantList callByName(const char *slot, const QString &operation, QGenericArgument a0,
    QGenericArgument a1 = {}, QGenericArgument a2 = {}, QGenericArgument a3 = {},
    QGenericArgument a4 = {}, QGenericArgument a5 = {})
{
    velkaron::test::InThread<Standin> standin;
    // Queued by name: Qt copies each argument through the meta-type named in its Q_ARG, and the
    // call fails when a name is unknown or no slot matches the signature.
    if (!QMetaObject::invokeMethod(
            standin.get(), slot, Qt::QueuedConnection, a0, a1, a2, a3, a4, a5))
        return {QStringLiteral("cannot call")};
    // Waits up to five seconds for exactly one recorded call under operation.
    if (!QTest::qWaitFor([&] { return standin->calls().count(operation) == 1; }, 5000))
        return {QStringLiteral("nothing arrived")};
    return standin->calls().last(operation);
}

// Sends one value to the receiver's slot from a worker thread, queued and by name.
static QVariant sendFromWorker(const char *slot, const char *typeName, const void *value)
{
    Receiver receiver;
    velkaron::test::InThread<QObject> sender;
    bool called = false;
    // BlockingQueuedConnection runs the lambda in the worker and returns only after it has, so
    // called is set before it is read below; the receiver's slot runs later, queued back into this
    // thread.
    QMetaObject::invokeMethod(
        sender.get(),
        [&] {
            // typeName must be the slot's parameter type spelt as registered, and value must point
            // at an object of that type that outlives the wait.
            called = QMetaObject::invokeMethod(
                &receiver, slot, Qt::QueuedConnection, QGenericArgument(typeName, value));
        },
        Qt::BlockingQueuedConnection);
    // qWaitFor spins this thread's event loop, which delivers the queued slot call.
    if (!called || !QTest::qWaitFor([&] { return receiver.received.isValid(); }, 5000))
        return QStringLiteral("nothing arrived");
    return receiver.received;
}

// A class of a host or a later library with a State of its own, one byte wide, spelt bare in
// its signal as IInteractionService spells its own.
class Door : public QObject
{
    Q_OBJECT

public:
    enum class State : quint8 { Shut = 0, Open = 201 };
    Q_ENUM(State)

signals:
    // Spelt State, not Door::State, so a lookup by the signature's text finds no type.
    void changed(State);
};

class TestContractTypes : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void namesAreRegistered_data();
    void namesAreRegistered();
    void bareStateBelongsToNoClass();
    void travelsAcrossThreads_data();
    void travelsAcrossThreads();
};

void TestContractTypes::namesAreRegistered_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<TypeId>("type");
    // Known by name as soon as the library is loaded: each name is looked up before this
    // program uses the type for the first time (qMetaTypeId would register it).
    QTest::newRow("ScannerState") << QByteArray("ScannerState")
                                  << TypeId([] { return qMetaTypeId<ScannerState>(); });
    QTest::newRow("PrinterState") << QByteArray("PrinterState")
                                  << TypeId([] { return qMetaTypeId<PrinterState>(); });
    QTest::newRow("payment::State")
        << QByteArray("payment::State") << TypeId([] { return qMetaTypeId<payment::State>(); });
    QTest::newRow("payment::Sale")
        << QByteArray("payment::Sale") << TypeId([] { return qMetaTypeId<payment::Sale>(); });
    QTest::newRow("QMap<QString,QString>") << QByteArray(
        "QMap<QString,QString>") << TypeId([] { return qMetaTypeId<QMap<QString, QString>>(); });
    QTest::newRow("QVector<double>")
        << QByteArray("QVector<double>") << TypeId([] { return qMetaTypeId<QVector<double>>(); });
    QTest::newRow("QVector<qint32>")
        << QByteArray("QVector<qint32>") << TypeId([] { return qMetaTypeId<QVector<qint32>>(); });
    QTest::newRow("uint8_t") << QByteArray("uint8_t")
                             << TypeId([] { return qMetaTypeId<uint8_t>(); });
    QTest::newRow("int8_t") << QByteArray("int8_t") << TypeId([] { return qMetaTypeId<int8_t>(); });
    QTest::newRow("uint16_t") << QByteArray("uint16_t")
                              << TypeId([] { return qMetaTypeId<uint16_t>(); });
    QTest::newRow("ASRResult") << QByteArray("ASRResult")
                               << TypeId([] { return qMetaTypeId<ASRResult>(); });
    QTest::newRow("ID") << QByteArray("ID") << TypeId([] { return qMetaTypeId<ID>(); });
    QTest::newRow("Replica::Type")
        << QByteArray("Replica::Type") << TypeId([] { return qMetaTypeId<Replica::Type>(); });
    QTest::newRow("Interaction::Reason") << QByteArray(
        "Interaction::Reason") << TypeId([] { return qMetaTypeId<Interaction::Reason>(); });
    QTest::newRow("Interaction::Filter") << QByteArray(
        "Interaction::Filter") << TypeId([] { return qMetaTypeId<Interaction::Filter>(); });
    QTest::newRow("IInteractionService::State")
        << QByteArray("IInteractionService::State")
        << TypeId([] { return qMetaTypeId<IInteractionService::State>(); });
    QTest::newRow("InteractionFilter*") << QByteArray(
        "InteractionFilter*") << TypeId([] { return qMetaTypeId<InteractionFilter *>(); });
    QTest::newRow("InterviewItemPtr")
        << QByteArray("InterviewItemPtr") << TypeId([] { return qMetaTypeId<InterviewItemPtr>(); });
}

void TestContractTypes::namesAreRegistered()
{
    QFETCH(QByteArray, name);
    QFETCH(TypeId, type);
    // Kept a statement of its own: inside QCOMPARE the order in which the two arguments are
    // evaluated is not fixed, and type() registers the type.
    const int byName = QMetaType::type(name.constData());
    QCOMPARE(byName, type());
}

void TestContractTypes::bareStateBelongsToNoClass()
{
    // A bare State registered by any library would be taken by text connections and spies for
    // every class's State of that spelling.
    QCOMPARE(QMetaType::type("State"), int(QMetaType::UnknownType));

    // Were "State" another class's type, the spy would copy that many bytes out of this
    // one-byte argument. Unregistered, it records the emission without the value.
    Door door;
    // Captures only what the spy's construction logs; the reset below ends the capture before the
    // relay.
    auto spyWarnings = std::make_unique<velkaron::test::MessageCapture>();
    QSignalSpy spied(&door, &Door::changed);
    QVERIFY(spied.isValid());
    QCOMPARE(spyWarnings->texts(),
        QStringList {QStringLiteral("QSignalSpy: Unable to handle parameter '' of type 'State' of "
                                    "method 'changed', use qRegisterMetaType to register it.")});
    spyWarnings.reset();

    // Queued into another thread and back: the type travels by member pointer.
    velkaron::test::InThread<Door> relay;
    // Member-pointer connections take the argument's type from the signal's declaration,
    // registered through Q_ENUM as Door::State, so this queued crossing works though the text name
    // is unknown.
    QObject::connect(&door, &Door::changed, relay.get(), &Door::changed, Qt::QueuedConnection);
    QVector<Door::State> relayed;
    QObject::connect(
        relay.get(), &Door::changed, &door,
        [&relayed](Door::State state) { relayed.append(state); }, Qt::QueuedConnection);

    emit door.changed(Door::State::Open);
    // The spy's connection is direct, so the emission is counted at once, without an event loop.
    QCOMPARE(spied.count(), 1);
    // Two queued hops, into the worker's relay and back into this thread, both delivered while
    // qWaitFor spins.
    QVERIFY(QTest::qWaitFor([&relayed] { return !relayed.isEmpty(); }, 5000));
    QCOMPARE(relayed, QVector<Door::State> {Door::State::Open});
}

void TestContractTypes::travelsAcrossThreads_data()
{
    QTest::addColumn<Travel>("travel");

    QTest::newRow("ScannerState") << Travel([] {
        const auto got = relay<ScannerProxy, StandinScanner>(SIGNAL(signalState(ScannerState)),
            [](StandinScanner &s) { s.reportState(ScannerState(9)); });
        QCOMPARE(got.value(0).value<ScannerState>(), ScannerState(9));
    });
    QTest::newRow("QMap<QString,QString>") << Travel([] {
        const QMap<QString, QString> scanned {
            {QStringLiteral("surname"), QStringLiteral("Иванов")}};
        const auto got
            = relay<ScannerProxy, StandinScanner>(SIGNAL(signalFinish(QMap<QString, QString>)),
                [scanned](StandinScanner &s) { s.finishScan(scanned); });
        QCOMPARE((got.value(0).value<QMap<QString, QString>>()), scanned);
    });
    QTest::newRow("PrinterState") << Travel([] {
        const auto got = relay<PrinterProxy, StandinPrinter>(SIGNAL(signalState(PrinterState)),
            [](StandinPrinter &p) { p.reportState(PrinterState::InProcess); });
        QCOMPARE(got.value(0).value<PrinterState>(), PrinterState::InProcess);
    });
    QTest::newRow("ushort") << Travel([] {
        // 0x8001 has the top bit set, so a value carried as a signed 16-bit one would come back
        // negative.
        const auto got = relay<DispenserProxy, StandinDispenser>(
            SIGNAL(statusChanged(ushort)), [](StandinDispenser &d) { d.changeStatus(0x8001); });
        QCOMPARE(got.value(0).value<ushort>(), ushort(0x8001));
    });
    QTest::newRow("QVector<double>, QVector<qint32>") << Travel([] {
        const auto got = relay<JoystickProxy, StandinJoystick>(
            SIGNAL(signalValues(QVector<double>, QVector<qint32>)), [](StandinJoystick &j) {
                j.move({0.5, -1}, {1, 0, 1});
            });
        QCOMPARE(got.value(0).value<QVector<double>>(), (QVector<double> {0.5, -1}));
        QCOMPARE(got.value(1).value<QVector<qint32>>(), (QVector<qint32> {1, 0, 1}));
    });
    QTest::newRow("ASRResult") << Travel([] {
        ASRResult sent;
        const auto got = relay<ASRServiceProxy, StandinASRService>(SIGNAL(result(ASRResult)),
            [&sent](StandinASRService &a) { sent = a.recognise(QStringLiteral("Привет")); });
        const ASRResult heard = got.value(0).value<ASRResult>();
        QCOMPARE(heard.id, sent.id);
        QCOMPARE(heard.text, QStringLiteral("Привет"));
        QCOMPARE(heard.isFinal, true);
    });
    QTest::newRow("IInteractionService::State by member pointer") << Travel([] {
        // IInteractionService spells its signal's argument bare, as Door does, so this row
        // connects by member pointer: the text form would find no type named State.
        InteractionServiceProxy proxy;
        velkaron::test::InThread<StandinInteractionService> service;
        QObject::connect(service.get(), &IInteractionService::stateChanged, &proxy,
            &IInteractionService::stateChanged, Qt::QueuedConnection);
        QVector<IInteractionService::State> got;
        QObject::connect(&proxy, &IInteractionService::stateChanged,
            [&got](IInteractionService::State state) { got.append(state); });
        emitIn(service.get(), [](StandinInteractionService &i) { i.update(); });
        QVERIFY(QTest::qWaitFor([&got] { return !got.isEmpty(); }, 5000));
        QCOMPARE(got.first(), IInteractionService::State::Interaction);
    });
    QTest::newRow("Interaction::Reason") << Travel([] {
        const auto got = relay<InteractionServiceProxy, StandinInteractionService>(
            SIGNAL(started(Interaction::Reason)), [](StandinInteractionService &i) { i.update(); });
        QCOMPARE(got.value(0).value<Interaction::Reason>(), Interaction::User);
    });

    QTest::newRow("payment::Sale") << Travel([] {
        payment::Sale sale;
        sale.customerInfo = QStringLiteral("+7 900 000-00-00");
        // Non-default values in every compared field, so a field lost on the way fails its
        // comparison.
        sale.infoBefore = {{QStringLiteral("Чек"), true, 1, 2}};
        sale.items = {{QStringLiteral("Билет"), 350, 2, 1}};
        const auto got = callByName<StandinPaymentTerminal>(
            "sale", QStringLiteral("sale"), Q_ARG(payment::Sale, sale));
        const payment::Sale arrived = got.value(0).value<payment::Sale>();
        QCOMPARE(arrived.customerInfo, sale.customerInfo);
        QCOMPARE(arrived.infoBefore.size(), 1);
        QCOMPARE(arrived.infoBefore.at(0).text, QStringLiteral("Чек"));
        QCOMPARE(arrived.infoBefore.at(0).isQR, true);
        QCOMPARE(arrived.infoBefore.at(0).textWrap, quint8(2));
        QCOMPARE(arrived.items.size(), 1);
        QCOMPARE(arrived.items.at(0).name, QStringLiteral("Билет"));
        QCOMPARE(arrived.items.at(0).price, 350.0);
        QCOMPARE(arrived.items.at(0).quantity, 2.0);
        QCOMPARE(arrived.items.at(0).taxType, quint8(1));
    });
    QTest::newRow("uint8_t") << Travel([] {
        // 200 does not fit a signed byte, so a sign mix-up would change it.
        const uint8_t mode = 200;
        QCOMPARE(
            callByName<StandinScanner>("setMode", QStringLiteral("setMode"), Q_ARG(uint8_t, mode)),
            QVariantList {200});
    });
    QTest::newRow("int8_t") << Travel([] {
        // Negative, so a value read as unsigned would change.
        const int8_t brightness = -100;
        QCOMPARE(callByName<StandinScanner>(
                     "setBrightness", QStringLiteral("setBrightness"), Q_ARG(int8_t, brightness)),
            QVariantList {-100});
    });
    QTest::newRow("uint16_t") << Travel([] {
        // Above a byte, so a value cut to eight bits would change.
        const uint16_t resolution = 1200;
        QCOMPARE(callByName<StandinScanner>(
                     "setResolution", QStringLiteral("setResolution"), Q_ARG(uint16_t, resolution)),
            QVariantList {1200});
    });
    QTest::newRow("uchar") << Travel([] {
        const uchar how = 4;
        QCOMPARE(callByName<StandinDispenser>(
                     "dispenseCard", QStringLiteral("dispenseCard"), Q_ARG(uchar, how)),
            QVariantList {4});
    });
    QTest::newRow("ID, Replica::Type") << Travel([] {
        const QUuid key = QUuid::createUuid();
        const QString text = QStringLiteral("Добро пожаловать");
        const bool no = false;
        // The three bools only fill start's signature; the ID and the type are the values
        // compared.
        const ID id(12, key);
        const Replica::Type type = Replica::Promo;
        const auto got = callByName<StandinTTSService>("start", QStringLiteral("start"),
            Q_ARG(QString, text), Q_ARG(bool, no), Q_ARG(bool, no), Q_ARG(ID, id),
            Q_ARG(Replica::Type, type), Q_ARG(bool, no));
        QCOMPARE(got.value(3).value<ID>().id(), 12u);
        QCOMPARE(got.value(3).value<ID>().uuid(), key);
        QCOMPARE(got.value(4), QVariant(int(Replica::Promo)));
    });

    QTest::newRow("payment::State") << Travel([] {
        const payment::State state = payment::State(3);
        QCOMPARE(
            sendFromWorker("takeTerminalState", "payment::State", &state).value<payment::State>(),
            state);
    });
    QTest::newRow("QList<InteractionFilter*>") << Travel([] {
        // The filter lives until the comparison ends, since the list carries only its address
        // across.
        InteractionUserFilter filter(InteractionUserFilter::All);
        const QList<InteractionFilter *> filters {&filter};
        QCOMPARE(sendFromWorker("takeFilters", "QList<InteractionFilter*>", &filters)
                     .value<QList<InteractionFilter *>>(),
            filters);
    });
    QTest::newRow("InterviewItemPtr") << Travel([] {
        const auto item = InterviewItemPtr::create();
        QCOMPARE(
            sendFromWorker("takeItem", "InterviewItemPtr", &item).value<InterviewItemPtr>(), item);
    });
    QTest::newRow("QVector<InterviewItemPtr>") << Travel([] {
        const QVector<InterviewItemPtr> items {InterviewItemPtr::create()};
        QCOMPARE(sendFromWorker("takeItems", "QVector<InterviewItemPtr>", &items)
                     .value<QVector<InterviewItemPtr>>(),
            items);
    });
}

void TestContractTypes::travelsAcrossThreads()
{
    // QCOMPARE and QVERIFY inside the lambda return from the lambda alone, yet their failure is
    // still recorded for the current row.
    QFETCH(Travel, travel);
    travel();
}

// Builds the application object whose event loop the queued calls and waits of every test need.
QTEST_MAIN(TestContractTypes)
#include "tst_contracttypes.moc"
