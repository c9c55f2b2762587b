#include "handlerbench.h"
#include "interactionhandler.h"
#include "interactionserviceproxy.h"
#include "kandrilconstants.h"
#include "warningfreetest.h"

#include <QThread>
#include <QtTest>

#include <memory>

using kandril::InteractionHandler;
namespace constants = kandril::constants;
using velkaron::test::HandlerBench;

namespace {

// The handler on a plugin whose interaction proxy the robot's stand-in service answers.
struct InteractionBench : HandlerBench
{
    InteractionBench()
    {
        host.connectInteraction();
        handler = broker.add(new InteractionHandler(robot.plugin.get(), broker.get()));
        // Only INTERACTION_STATE publications are kept, and recording starts after the handler is
        // added; tests read them back through broker.on.
        broker.record(constants::INTERACTION_STATE);
    }

    InteractionServiceProxy *proxy() const
    {
        // Casts the plugin's service to the proxy type so tests can emit its started and finished
        // signals directly; this is null if the service is missing or of another type.
        return qobject_cast<InteractionServiceProxy *>(robot.plugin->interactionService().data());
    }

    InteractionHandler *handler = nullptr;
};

// The publication for a started interaction carries the reason as a plain integer; in these tests
// the page's Start comes back with reason 100.
QVariantMap began(int reason)
{
    return {{"state", "Interaction"}, {"Reason", reason}};
}

const QVariantMap ended {{"state", "NonInteraction"}};

} // namespace

/*
 * The interaction handler: the page's "Start" and "Stop" reach the interaction service, and the
 * service's starts and ends reach the page, also when it emits them in another thread; without
 * a service, and once the handler is gone, nothing happens.
 */
class tst_InteractionHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void pageStartsAndStops_data();
    void pageStartsAndStops();
    void aStartDuringAnInteractionKeepsItGoing();
    void everyReasonReachesThePage_data();
    void everyReasonReachesThePage();
    void anEmissionInAnotherThreadArrivesInTheHandlersThread();
    void nothingArrivesOnceTheHandlerIsGone();
    void withoutAServiceNothingHappens();
};

void tst_InteractionHandler::pageStartsAndStops_data()
{
    QTest::addColumn<QList<QVariantMap>>("messages");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<QVariantMap>>("states");

    const QVariantMap start {{"state", "Start"}};
    const QVariantMap stop {{"state", "Stop"}};
    QTest::newRow("Start") << QList<QVariantMap> {start} << QStringList {"update"}
                           << QList<QVariantMap> {began(100)};
    QTest::newRow("Start, Stop") << QList<QVariantMap> {start, stop}
                                 << QStringList {"update", "finish"}
                                 << QList<QVariantMap> {began(100), ended};
    // Only the exact strings "Start" and "Stop" count: lower case, a missing state key or a
    // non-string value call nothing on the service and publish nothing.
    QTest::newRow("lower case") << QList<QVariantMap> {{{"state", "start"}}} << QStringList {}
                                << QList<QVariantMap> {};
    QTest::newRow("no state") << QList<QVariantMap> {{{"Start", true}}} << QStringList {}
                              << QList<QVariantMap> {};
    QTest::newRow("a number") << QList<QVariantMap> {{{"state", 1.0}}} << QStringList {}
                              << QList<QVariantMap> {};
}

void tst_InteractionHandler::pageStartsAndStops()
{
    QFETCH(QList<QVariantMap>, messages);
    QFETCH(QStringList, calls);
    QFETCH(QList<QVariantMap>, states);

    InteractionBench bench;
    for (const QVariantMap &attributes : messages)
        bench.broker.request(constants::INTERACTION_CONTROL, attributes);
    // Queries of the service's state are dropped, so only the commands the messages caused are
    // compared: update for Start and finish for Stop.
    QStringList asked = bench.host.interaction().calls().operations();
    asked.removeAll("state");
    QCOMPARE(asked, calls);
    QCOMPARE(bench.broker.on(constants::INTERACTION_STATE), states);
}

void tst_InteractionHandler::aStartDuringAnInteractionKeepsItGoing()
{
    InteractionBench bench;
    bench.broker.request(constants::INTERACTION_CONTROL, {{"state", "Start"}});
    bench.broker.request(constants::INTERACTION_CONTROL, {{"state", "Start"}});
    // Both Starts reach the service as update calls, whatever state it is already in.
    QCOMPARE(bench.host.interaction().calls().count("update"), 2);
    // The service began one interaction.
    QCOMPARE(bench.broker.on(constants::INTERACTION_STATE), QList<QVariantMap> {began(100)});
}

void tst_InteractionHandler::everyReasonReachesThePage_data()
{
    QTest::addColumn<int>("reason");
    QTest::newRow("speech") << int(Interaction::HumanSpeech);
    QTest::newRow("face") << int(Interaction::HumanFace);
    QTest::newRow("touch") << int(Interaction::GUIClick);
    QTest::newRow("user") << int(Interaction::User);
}

void tst_InteractionHandler::everyReasonReachesThePage()
{
    QFETCH(int, reason);
    InteractionBench bench;
    emit bench.proxy()->started(Interaction::Reason(reason));
    emit bench.proxy()->finished();
    QCOMPARE(
        bench.broker.on(constants::INTERACTION_STATE), (QList<QVariantMap> {began(reason), ended}));
}

void tst_InteractionHandler::anEmissionInAnotherThreadArrivesInTheHandlersThread()
{
    InteractionBench bench;
    std::unique_ptr<QThread> worker(QThread::create([&bench] {
        emit bench.proxy()->started(Interaction::HumanFace);
        emit bench.proxy()->finished();
    }));
    worker->start();
    QVERIFY(worker->wait(10000));
    // The worker has finished emitting, yet nothing is published yet: the signals arrive queued
    // and wait for this thread's event loop, which QTRY_COMPARE then runs.
    QVERIFY(bench.broker.published().isEmpty());
    QTRY_COMPARE(bench.broker.on(constants::INTERACTION_STATE).size(), 2);
    QCOMPARE(bench.broker.on(constants::INTERACTION_STATE),
        (QList<QVariantMap> {began(int(Interaction::HumanFace)), ended}));
    // Every publication happened in the test's thread, not the worker's.
    QVERIFY(bench.broker.allInThisThread());
}

void tst_InteractionHandler::nothingArrivesOnceTheHandlerIsGone()
{
    InteractionBench bench;
    std::unique_ptr<QThread> worker(
        QThread::create([&bench] { emit bench.proxy()->started(Interaction::HumanFace); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    // Its queued event goes with it.
    bench.broker.remove(bench.handler);
    // Emitted after removal in this thread, so it is delivered directly; it must publish nothing
    // either.
    emit bench.proxy()->finished();
    // This would deliver the queued started event from the worker, had removing the handler not
    // discarded it.
    QCoreApplication::processEvents();
    QVERIFY(bench.broker.published().isEmpty());
}

void tst_InteractionHandler::withoutAServiceNothingHappens()
{
    // A plugin the host never initialised has no proxies.
    PluginInterface plugin;
    QVERIFY(!plugin.interactionService());
    HandlerBench bench;
    bench.broker.add(new InteractionHandler(&plugin, bench.broker.get()));
    // A null plugin is accepted as well; neither handler publishes anything on Start or Stop.
    bench.broker.add(new InteractionHandler(nullptr, bench.broker.get()));
    bench.broker.record(constants::INTERACTION_STATE);
    bench.broker.request(constants::INTERACTION_CONTROL, {{"state", "Start"}});
    bench.broker.request(constants::INTERACTION_CONTROL, {{"state", "Stop"}});
    QVERIFY(bench.broker.published().isEmpty());
}

QTEST_MAIN(tst_InteractionHandler)

#include "tst_interactionhandler.moc"
