#include "devicebench.h"
#include "dispenserhandler.h"
#include "kandrilconstants.h"
#include "objectthread.h"
#include "recordingbroker.h"
#include "standindispenser.h"
#include "warningfreetest.h"

#include <QtTest>

namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::RecordingBroker;

namespace {

using Dispenser = DeviceRobot::Presence;

// Every topic the handler may publish; the bench builds its broker with this list.
const QStringList dispenserTopics {constants::DISPENSER_NOT_CONNECTED,
    constants::DISPENSER_COMMUNICATION_TIMEOUT, constants::DISPENSER_CARD_DISPENSING,
    constants::DISPENSER_CARD_PREEMPTY, constants::DISPENSER_CARD_EMPTY,
    constants::DISPENSER_CARDBIN_FULL, constants::DISPENSER_CARD_ERROR,
    constants::DISPENSER_NO_DISPENSER, constants::DISPENSER_SENSOR, constants::DISPENSER_IDLE};

// The dispenser handler on a broker, which owns it, with the dispenser as the host has it.
struct DispenserBench
{
    explicit DispenserBench(
        Dispenser presence = Dispenser::Present, StandinDispenser *device = nullptr)
        : dispenser(device ? device : &ownDispenser)
        , broker(dispenserTopics)
    {
        robot.add(Device::Dispenser, dispenser, presence);
        robot.init();
        // The handler is built on the robot's plugin and handed to the broker; the raw pointer is
        // kept only so a test can remove it.
        handler = broker.add(new kandril::DispenserHandler(robot.plugin(), broker.get()));
    }

    // The events published, as "topic" or "topic sensor".
    QStringList events() const
    {
        QStringList list;
        for (const kandril::Message &message : broker.published()) {
            const QString sensor = message.attributes().value("sensor").toString();
            // A message with a sensor attribute becomes the sensor topic followed by the sensor's
            // name, e.g. DispSensor, so events for different sensors stay apart.
            list << (sensor.isEmpty() ? message.type() : message.type() + ' ' + sensor);
        }
        return list;
    }

    // Members are built in order, own dispenser, pointer, robot, broker, so the broker and its
    // handler are destroyed before the robot and dispenser they use.
    StandinDispenser ownDispenser;
    StandinDispenser *dispenser;
    DeviceRobot robot;
    RecordingBroker broker;
    kandril::DispenserHandler *handler = nullptr;
};

} // namespace

// Lets StandinDispenser::Run serve as a test-data column.
Q_DECLARE_METATYPE(StandinDispenser::Run)

/*
 * The dispenser handler on the real broker with the stand-in dispenser behind the plugin's
 * proxy: status words to events, the dispense request, and what the dispenser reports from
 * its own thread.
 */
class tst_DispenserHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void statusWords_data();
    void statusWords();
    void dispense_data();
    void dispense();
    void runsFromItsThread_data();
    void runsFromItsThread();
    void nothingAfterTheHandlerIsGone();
};

void tst_DispenserHandler::statusWords_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("events");

    const QString sensor = constants::DISPENSER_SENSOR + ' ';
    // Only a word of 0 gives the idle event; words whose flags give nothing, as in the
    // sensor-invalid and capture rows, publish no event at all.
    QTest::newRow("idle") << 0 << QStringList {constants::DISPENSER_IDLE};
    QTest::newRow("pre-empty and empty")
        << 0x0018
        << QStringList {constants::DISPENSER_CARD_PREEMPTY, constants::DISPENSER_CARD_EMPTY};
    QTest::newRow("overlapped and jammed")
        << 0x0060 << QStringList {constants::DISPENSER_CARD_ERROR};
    // 0x0360 is 0x0060 with two more bits set, yet still one card error: several card faults
    // collapse into a single event.
    QTest::newRow("every card fault") << 0x0360 << QStringList {constants::DISPENSER_CARD_ERROR};
    QTest::newRow("three sensors")
        << 0x0007
        << QStringList {sensor + "DispSensor", sensor + "CaptSensor2", sensor + "CaptSensor1"};
    QTest::newRow("sensor invalid") << 0x2000 << QStringList();
    QTest::newRow("capturing, no capture") << 0x0480 << QStringList();
    QTest::newRow("not connected while dispensing")
        << 0x8800
        << QStringList {constants::DISPENSER_NOT_CONNECTED, constants::DISPENSER_CARD_DISPENSING};
    // With every flag set the events follow the order of the topic list, no-dispenser and idle
    // left out, with the sensors last.
    QTest::newRow("every flag") << 0xFFFF
                                << QStringList {constants::DISPENSER_NOT_CONNECTED,
                                       constants::DISPENSER_COMMUNICATION_TIMEOUT,
                                       constants::DISPENSER_CARD_DISPENSING,
                                       constants::DISPENSER_CARD_PREEMPTY,
                                       constants::DISPENSER_CARD_EMPTY,
                                       constants::DISPENSER_CARDBIN_FULL,
                                       constants::DISPENSER_CARD_ERROR, sensor + "DispSensor",
                                       sensor + "CaptSensor2", sensor + "CaptSensor1"};
}

void tst_DispenserHandler::statusWords()
{
    QFETCH(int, status);
    QFETCH(QStringList, events);

    DispenserBench bench;
    bench.dispenser->changeStatus(ushort(status));
    QCOMPARE(bench.events(), events);
    // The same word again gives the same events: nothing is remembered.
    bench.broker.clear();
    bench.dispenser->changeStatus(ushort(status));
    QCOMPARE(bench.events(), events);
}

void tst_DispenserHandler::dispense_data()
{
    QTest::addColumn<Dispenser>("dispenser");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("ignoreNotConnected");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QStringList>("calls");

    const QStringList dispensed {"connected", "dispenseCard"};
    // Present and connected: the handler asks connected, then dispenses, and sends no reply.
    QTest::newRow("dispenses") << Dispenser::Present << true << false << QStringList() << dispensed;
    QTest::newRow("not connected")
        << Dispenser::Present << false << false << QStringList {constants::DISPENSER_NOT_CONNECTED}
        << QStringList {"connected"};
    // Waiving the check skips the connected query, so a disconnected dispenser is still asked to
    // dispense.
    QTest::newRow("check waived") << Dispenser::Present << false << true << QStringList()
                                  << QStringList {"dispenseCard"};
    // Without a dispenser the answer is no-dispenser even with the check waived, and the device is
    // never called.
    QTest::newRow("no dispenser") << Dispenser::Missing << true << true
                                  << QStringList {constants::DISPENSER_NO_DISPENSER}
                                  << QStringList();
    QTest::newRow("dispenser of another kind")
        << Dispenser::OtherKind << true << false << QStringList {constants::DISPENSER_NO_DISPENSER}
        << QStringList();
    QTest::newRow("unwired dispenser")
        << Dispenser::Unwired << true << false << QStringList {constants::DISPENSER_NOT_CONNECTED}
        << QStringList();
}

void tst_DispenserHandler::dispense()
{
    QFETCH(Dispenser, dispenser);
    QFETCH(bool, connected);
    QFETCH(bool, ignoreNotConnected);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, calls);

    DispenserBench bench(dispenser);
    bench.dispenser->setConnected(connected);
    bench.broker.request(constants::DISPENSE, {{"ignore_not_connected", ignoreNotConnected}});
    QCOMPARE(bench.broker.topics(), replies);
    QCOMPARE(bench.dispenser->calls().operations(), calls);
    if (calls.contains("dispenseCard"))
        QCOMPARE(bench.dispenser->calls().last("dispenseCard"), QVariantList {4});
}

void tst_DispenserHandler::runsFromItsThread_data()
{
    QTest::addColumn<StandinDispenser::Run>("run");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("dispenses") << StandinDispenser::Run::Dispenses
                               << QStringList {constants::DISPENSER_CARD_DISPENSING,
                                      constants::DISPENSER_IDLE};
    QTest::newRow("jams") << StandinDispenser::Run::Jams
                          << QStringList {constants::DISPENSER_CARD_DISPENSING,
                                 constants::DISPENSER_CARD_ERROR};
    // An empty dispenser reports only card-empty, with no dispensing event first.
    QTest::newRow("empty") << StandinDispenser::Run::Empty
                           << QStringList {constants::DISPENSER_CARD_EMPTY};
    QTest::newRow("disconnects") << StandinDispenser::Run::Disconnects
                                 << QStringList {constants::DISPENSER_NOT_CONNECTED};
}

void tst_DispenserHandler::runsFromItsThread()
{
    QFETCH(StandinDispenser::Run, run);
    QFETCH(QStringList, events);

    velkaron::test::InThread<StandinDispenser> dispenser;
    dispenser->setRun(run);
    dispenser->run().setInterval(1);
    DispenserBench bench(Dispenser::Present, dispenser.get());
    bench.broker.request(constants::DISPENSE);
    // The events come as the run plays, so the test waits for as many as expected.
    QVERIFY(bench.broker.waitForCount(events.size()));
    QCOMPARE(bench.broker.topics(), events);
    // Every publish must have happened in the test's thread, not the dispenser's.
    QVERIFY(bench.broker.allInThisThread());
}

// The dispenser goes on reporting after the handler is gone (run under AddressSanitizer).
void tst_DispenserHandler::nothingAfterTheHandlerIsGone()
{
    velkaron::test::InThread<StandinDispenser> dispenser;
    dispenser->setRun(StandinDispenser::Run::Dispenses);
    dispenser->run().setInterval(1);
    int words = 0;
    QObject context;
    // The counter is connected through a context object in this thread, so it runs as queued
    // events are processed during the wait below.
    QObject::connect(dispenser.get(), &IDispenser::statusChanged, &context, [&] { ++words; });
    DispenserBench bench(Dispenser::Present, dispenser.get());
    bench.broker.request(constants::DISPENSE);
    // Removed right after the request, while the run still has its words to report.
    bench.broker.remove(bench.handler);
    // Two words end the Dispenses run, matching the two events runsFromItsThread expects for it.
    QVERIFY(QTest::qWaitFor([&] { return words == 2; }));
    // Delivers anything still queued before checking that nothing was published.
    QCoreApplication::processEvents();
    QVERIFY(bench.broker.published().isEmpty());
}

QTEST_MAIN(tst_DispenserHandler)

#include "tst_dispenserhandler.moc"
