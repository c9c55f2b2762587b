#include "devicebench.h"
#include "formchecks.h"
#include "kandrilconstants.h"
#include "objectthread.h"
#include "pagejson.h"
#include "paymentterminalhandler.h"
#include "recordingbroker.h"
#include "standinpaymentterminal.h"
#include "warningfreetest.h"

#include <QtTest>

#include <limits>

namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::RecordingBroker;

namespace {

using Terminal = DeviceRobot::Presence;

// What the page's object gives, as the bridge reads it.
QVariantMap fromPage(const char *json)
{
    // Goes through pagejson::toVariantMap, so keys, numbers and nested objects are typed as a page
    // request delivers them.
    return kandril::pagejson::toVariantMap(velkaron::test::json(json));
}

// A well-formed sale with a single item, reused wherever the sale's content does not matter.
const char *const oneItem = R"({"items": {"1": {"name": "Кофе", "price": 150, "quantity": 2}}})";

// The payment handler on a broker, which owns it, with the terminal as the host has it.
struct PaymentBench
{
    // With no device given, the bench uses ownTerminal; a caller passing a terminal that lives in
    // another thread keeps ownership of it. The terminal is added before robot.init, and the
    // handler is created last, on the initialised plugin.
    explicit PaymentBench(
        Terminal presence = Terminal::Present, StandinPaymentTerminal *device = nullptr)
        : terminal(device ? device : &ownTerminal)
        , broker({constants::PAYMENT_TERMINAL_RESPONSE, constants::PAYMENT_TERMINAL_STATUS})
    {
        robot.add(Device::PaymentTerminal, terminal, presence);
        robot.init();
        handler = broker.add(new kandril::PaymentTerminalHandler(robot.plugin(), broker.get()));
    }

    // Collects the Sale argument of each recorded call of the given operation, in call order;
    // refund calls carry a Sale too.
    QList<payment::Sale> sales(const QString &operation = QStringLiteral("sale")) const
    {
        QList<payment::Sale> list;
        for (const QVariantList &arguments : terminal->calls().every(operation))
            list << arguments.value(0).value<payment::Sale>();
        return list;
    }

    // Members are destroyed in reverse order: the broker and its handler go first, then the robot,
    // and ownTerminal last, after everything that may call it.
    StandinPaymentTerminal ownTerminal;
    StandinPaymentTerminal *terminal;
    DeviceRobot robot;
    RecordingBroker broker;
    kandril::PaymentTerminalHandler *handler = nullptr;
};

} // namespace

// Needed so the Run column can be stored in and fetched from test data.
Q_DECLARE_METATYPE(StandinPaymentTerminal::Run)

/*
 * The payment terminal handler on the real broker with the stand-in terminal behind the
 * plugin's proxy: the commands in their order, the sale as the terminal gets it, the sales
 * refused before they reach it, and the terminal's events from its own thread.
 */
class tst_PaymentTerminalHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void theSaleTheTerminalGets();
    void unusableSales_data();
    void unusableSales();
    void usableSales_data();
    void usableSales();
    void eventsFromItsThread_data();
    void eventsFromItsThread();
    void nothingAfterTheHandlerIsGone();
};

void tst_PaymentTerminalHandler::commands_data()
{
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("operationsSucceed");
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QList<QVariantMap>>("replies");
    QTest::addColumn<QStringList>("calls");

    const QVariant sale = fromPage(oneItem);
    // A refusal reply: the command's key set to false, plus a reason.
    const auto refused = [](const char *key, const char *reason) {
        return QVariantMap {{key, false}, {"reason", reason}};
    };
    // replies lists the publishing order, and calls the terminal's call order; a sale is preceded
    // by a connected check.
    QTest::newRow("sale and state")
        << Terminal::Present << true << true << QVariantMap {{"sale", sale}, {"state", true}}
        << QList<QVariantMap> {{{"sale", true}}, {{"state", 0}}}
        << QStringList {"connected", "sale", "state"};
    // Whatever keys arrive, the handler runs the commands in a fixed sequence: sale, refund,
    // openSession, reportX, reportZ, state, connected, error. Sale and refund each call connected
    // first, and openSession, reportX and reportZ publish no reply.
    QTest::newRow("every command, in its order")
        << Terminal::Present << true << true
        << QVariantMap {{"error", 1}, {"connected", 1}, {"state", 1}, {"reportZ", 1},
               {"reportX", 1}, {"openSession", 1}, {"refund", sale}, {"sale", sale}}
        << QList<QVariantMap> {{{"sale", true}}, {{"refund", true}}, {{"state", 0}},
               {{"connected", true}}, {{"error", 0}}}
        << QStringList {"connected", "sale", "connected", "refund", "openSession", "reportX",
               "reportZ", "state", "connected", "error"};
    // A false value still runs the command.
    QTest::newRow("only the presence of a key counts")
        << Terminal::Present << true << true << QVariantMap {{"reportX", false}}
        << QList<QVariantMap>() << QStringList {"reportX"};
    QTest::newRow("opening a session is not answered")
        << Terminal::Present << true << true << QVariantMap {{"openSession", true}}
        << QList<QVariantMap>() << QStringList {"openSession"};
    // A failed sale answers NO_OPERATION, and the commands after it still run.
    QTest::newRow("a refused sale lets the request go on")
        << Terminal::Present << true << false << QVariantMap {{"sale", sale}, {"reportX", true}}
        << QList<QVariantMap> {refused("sale", "NO_OPERATION")}
        << QStringList {"connected", "sale", "reportX"};
    QTest::newRow("a refused refund too")
        << Terminal::Present << true << false << QVariantMap {{"refund", sale}, {"state", true}}
        << QList<QVariantMap> {refused("refund", "NO_OPERATION"), {{"state", 0}}}
        << QStringList {"connected", "refund", "state"};
    // A sale that cannot be read answers NO_STRUCTURE after the connection check, and no later
    // command runs.
    QTest::newRow("a sale without items ends the request")
        << Terminal::Present << true << true
        << QVariantMap {{"sale", fromPage(R"({"items": [1]})")}, {"state", true}}
        << QList<QVariantMap> {refused("sale", "NO_STRUCTURE")} << QStringList {"connected"};
    QTest::newRow("not connected")
        << Terminal::Present << false << true << QVariantMap {{"sale", sale}, {"state", true}}
        << QList<QVariantMap> {refused("sale", "NO_CONNECTION")} << QStringList {"connected"};
    // The waiver skips the connected call entirely, so sale is the only call.
    QTest::newRow("not connected, check waived")
        << Terminal::Present << false << true
        << QVariantMap {{"sale", sale}, {"ignore_not_connected", true}}
        << QList<QVariantMap> {{{"sale", true}}} << QStringList {"sale"};
    QTest::newRow("queries do not check the connection")
        << Terminal::Present << false << true
        << QVariantMap {{"state", true}, {"connected", true}, {"error", true}}
        << QList<QVariantMap> {{{"state", 0}}, {{"connected", false}}, {{"error", 0}}}
        << QStringList {"state", "connected", "error"};
    // Without a terminal, only the first command in the fixed order is answered, and nothing
    // reaches the terminal.
    QTest::newRow("no terminal: the first command answers")
        << Terminal::Missing << true << true << QVariantMap {{"openSession", true}, {"state", true}}
        << QList<QVariantMap> {refused("openSession", "NO_TERMINAL")} << QStringList();
    QTest::newRow("no terminal, a sale")
        << Terminal::Missing << true << true << QVariantMap {{"sale", sale}, {"refund", sale}}
        << QList<QVariantMap> {refused("sale", "NO_TERMINAL")} << QStringList();
    QTest::newRow("terminal of another kind")
        << Terminal::OtherKind << true << true << QVariantMap {{"error", true}}
        << QList<QVariantMap> {refused("error", "NO_TERMINAL")} << QStringList();
    QTest::newRow("unwired terminal")
        << Terminal::Unwired << true << true << QVariantMap {{"sale", sale}}
        << QList<QVariantMap> {refused("sale", "NO_CONNECTION")} << QStringList();
    QTest::newRow("unwired terminal, check waived")
        << Terminal::Unwired << true << true
        << QVariantMap {{"sale", sale}, {"ignore_not_connected", true}, {"connected", true},
               {"state", true}}
        << QList<QVariantMap> {refused("sale", "NO_OPERATION"), {{"state", 0}},
               {{"connected", false}}}
        << QStringList();
    // A request holding no command gets no reply at all.
    QTest::newRow("no command") << Terminal::Present << true << true
                                << QVariantMap {{"ignore_not_connected", true}}
                                << QList<QVariantMap>() << QStringList();
}

void tst_PaymentTerminalHandler::commands()
{
    QFETCH(Terminal, terminal);
    QFETCH(bool, connected);
    QFETCH(bool, operationsSucceed);
    QFETCH(QVariantMap, request);
    QFETCH(QList<QVariantMap>, replies);
    QFETCH(QStringList, calls);

    PaymentBench bench(terminal);
    bench.terminal->setConnected(connected);
    bench.terminal->setSaleResult(operationsSucceed);
    bench.terminal->setRefundResult(operationsSucceed);
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, request);
    QCOMPARE(bench.broker.on(constants::PAYMENT_TERMINAL_RESPONSE), replies);
    // Equal sizes show that every published message went to the response topic, so no status
    // events were published.
    QCOMPARE(bench.broker.published().size(), replies.size());
    QCOMPARE(bench.terminal->calls().operations(), calls);
}

void tst_PaymentTerminalHandler::theSaleTheTerminalGets()
{
    PaymentBench bench;
    // Items are keyed "a", "10" and "2"; one has a non-string name, and another omits tax_type.
    // info_before mixes objects with a plain string, and info_after is an array.
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, {{"sale", fromPage(R"({
        "customer_info": "visitor@example.org",
        "items": {
            "a": {"name": "Чай", "price": 0, "quantity": 1},
            "10": {"name": "Кофе", "price": 150.5, "quantity": 2, "tax_type": 2},
            "2": {"name": 7, "price": 99.99, "quantity": 0.5, "tax_type": 255}
        },
        "info_before": {
            "b": {"text": "Спасибо!", "is_QR": 1, "alignment": 1, "text_wrap": 0},
            "a": {"text": "https://example.org/receipt", "is_QR": true},
            "c": "not a line"
        },
        "info_after": [{"text": "an array is no list of lines"}]
    })")}});
    QCOMPARE(bench.broker.on(constants::PAYMENT_TERMINAL_RESPONSE),
        (QList<QVariantMap> {{{"sale", true}}}));

    const QList<payment::Sale> sales = bench.sales();
    QCOMPARE(sales.size(), 1);
    const payment::Sale &sale = sales.first();
    QCOMPARE(sale.customerInfo, QStringLiteral("visitor@example.org"));
    // By their keys as text.
    QCOMPARE(sale.items.size(), 3);
    // Compared as text, "10" sorts before "2" and "2" before "a", which gives this order; the item
    // named by the number 7 gets an empty name.
    QCOMPARE(sale.items[0].name, QStringLiteral("Кофе"));
    QCOMPARE(sale.items[0].price, 150.5);
    QCOMPARE(sale.items[0].quantity, 2.0);
    QCOMPARE(sale.items[0].taxType, quint8(2));
    QCOMPARE(sale.items[1].name, QString());
    QCOMPARE(sale.items[1].price, 99.99);
    QCOMPARE(sale.items[1].quantity, 0.5);
    QCOMPARE(sale.items[1].taxType, quint8(255));
    QCOMPARE(sale.items[2].name, QStringLiteral("Чай"));
    QCOMPARE(sale.items[2].price, 0.0);
    // A missing tax_type reads as 0.
    QCOMPARE(sale.items[2].taxType, quint8(0));
    // The plain string under "c" is dropped, and "a" sorts before "b".
    QCOMPARE(sale.infoBefore.size(), 2);
    QCOMPARE(sale.infoBefore[0].text, QStringLiteral("https://example.org/receipt"));
    QVERIFY(sale.infoBefore[0].isQR);
    QCOMPARE(sale.infoBefore[1].text, QStringLiteral("Спасибо!"));
    // is_QR given as the number 1 reads as false here, unlike the boolean true under "a".
    QVERIFY(!sale.infoBefore[1].isQR);
    QCOMPARE(sale.infoBefore[1].alignment, quint8(1));
    // An array for info_after yields no lines, while the sale itself is still accepted.
    QVERIFY(sale.infoAfter.isEmpty());

    // A refund is read the same way.
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, {{"refund", fromPage(oneItem)}});
    // A refund goes to the terminal with the same Sale structure.
    QCOMPARE(bench.sales(QStringLiteral("refund")).size(), 1);
    QCOMPARE(
        bench.sales(QStringLiteral("refund")).first().items.first().name, QStringLiteral("Кофе"));
}

void tst_PaymentTerminalHandler::unusableSales_data()
{
    QTest::addColumn<QVariant>("sale");

    // Builds a one-item sale named "x" and splices the given fields into that item.
    const auto item = [](const char *fields) {
        return fromPage(QByteArray(R"({"items": {"1": {"name": "x", )") + fields + "}}}");
    };
    QTest::newRow("no items") << QVariant(fromPage(R"({"customer_info": "x"})"));
    QTest::newRow("items as an array") << QVariant(fromPage(R"({"items": [{"price": 1}]})"));
    QTest::newRow("not an object at all") << QVariant(true);
    QTest::newRow("an item that is a number")
        << QVariant(fromPage(R"({"items": {"1": {"price": 1, "quantity": 1}, "2": 5}})"));
    QTest::newRow("no price") << QVariant(item(R"("quantity": 1)"));
    QTest::newRow("no quantity") << QVariant(item(R"("price": 1)"));
    QTest::newRow("price as a text") << QVariant(item(R"("price": "150", "quantity": 1)"));
    QTest::newRow("price not a number (NaN from the page)")
        << QVariant(item(R"("price": null, "quantity": 1)"));
    QTest::newRow("negative price") << QVariant(item(R"("price": -0.01, "quantity": 1)"));
    QTest::newRow("negative quantity") << QVariant(item(R"("price": 1, "quantity": -1)"));
    // Price, quantity and their product are each refused at this bound; usableSales accepts a
    // price of 90071992547409.9 with a quantity of 0.999999, just below it.
    QTest::newRow("price at the limit")
        << QVariant(item(R"("price": 90071992547409.92, "quantity": 1)"));
    QTest::newRow("quantity at the limit")
        << QVariant(item(R"("price": 0, "quantity": 90071992547409.92)"));
    // 10000000 × 10000000 is 1e14, above 90071992547409.92, so the product alone trips the limit.
    QTest::newRow("product at the limit")
        << QVariant(item(R"("price": 10000000, "quantity": 10000000)"));
    // tax_type must be a whole number from 0 to 255 given as a number; the rows below also refuse
    // a fraction, a negative value and text.
    QTest::newRow("tax type over a byte")
        << QVariant(item(R"("price": 1, "quantity": 1, "tax_type": 300)"));
    QTest::newRow("tax type with a fraction")
        << QVariant(item(R"("price": 1, "quantity": 1, "tax_type": 2.5)"));
    QTest::newRow("negative tax type")
        << QVariant(item(R"("price": 1, "quantity": 1, "tax_type": -1)"));
    QTest::newRow("tax type as a text")
        << QVariant(item(R"("price": 1, "quantity": 1, "tax_type": "2")"));
    // Line fields follow the same byte rule: 256 for alignment and 1.5 for text_wrap are refused.
    QTest::newRow("alignment over a byte") << QVariant(
        fromPage(R"({"items": {}, "info_before": {"1": {"text": "x", "alignment": 256}}})"));
    QTest::newRow("text wrap with a fraction") << QVariant(
        fromPage(R"({"items": {}, "info_after": {"1": {"text": "x", "text_wrap": 1.5}}})"));
    // A sale made in the host's process may carry numbers JSON has not.
    QVariantMap infinite = item(R"("price": 1, "quantity": 1)");
    // QVariant::toMap returns copies, so each level is taken out, changed and put back; infinity
    // is inserted after conversion because JSON text cannot express it.
    QVariantMap items = infinite.value("items").toMap();
    QVariantMap first = items.value("1").toMap();
    first.insert("price", std::numeric_limits<double>::infinity());
    items.insert("1", first);
    infinite.insert("items", items);
    QTest::newRow("infinite price") << QVariant(infinite);
}

void tst_PaymentTerminalHandler::unusableSales()
{
    QFETCH(QVariant, sale);

    PaymentBench bench;
    // state comes after the bad sale but gets no reply, so a refusal ends the request, and the
    // terminal's sale is never called.
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, {{"sale", sale}, {"state", true}});
    QCOMPARE(bench.broker.on(constants::PAYMENT_TERMINAL_RESPONSE),
        (QList<QVariantMap> {{{"sale", false}, {"reason", "NO_STRUCTURE"}}}));
    QCOMPARE(bench.terminal->calls().count(QStringLiteral("sale")), 0);
}

void tst_PaymentTerminalHandler::usableSales_data()
{
    QTest::addColumn<QVariant>("sale");
    QTest::addColumn<int>("items");

    // An empty items object is a valid sale.
    QTest::newRow("nothing sold") << QVariant(fromPage(R"({"items": {}})")) << 0;
    QTest::newRow("just below the limit") << QVariant(
        fromPage(R"({"items": {"1": {"price": 90071992547409.9, "quantity": 0.999999}}})"))
                                          << 1;
    // 3.0 counts as a whole tax type.
    QTest::newRow("whole numbers written with a point")
        << QVariant(fromPage(R"({"items": {"1": {"price": 1, "quantity": 1, "tax_type": 3.0}}})"))
        << 1;
    // Entries of info_before that are not objects are skipped instead of refusing the sale.
    QTest::newRow("lines that are no lines are left out")
        << QVariant(fromPage(R"({"items": {}, "info_before": {"1": 1, "2": [], "3": null}})")) << 0;
}

void tst_PaymentTerminalHandler::usableSales()
{
    QFETCH(QVariant, sale);
    QFETCH(int, items);

    PaymentBench bench;
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, {{"sale", sale}});
    QCOMPARE(bench.broker.on(constants::PAYMENT_TERMINAL_RESPONSE),
        (QList<QVariantMap> {{{"sale", true}}}));
    QCOMPARE(bench.sales().size(), 1);
    QCOMPARE(bench.sales().first().items.size(), items);
    QVERIFY(bench.sales().first().infoBefore.isEmpty());
}

void tst_PaymentTerminalHandler::eventsFromItsThread_data()
{
    QTest::addColumn<StandinPaymentTerminal::Run>("run");
    QTest::addColumn<QList<QVariantMap>>("events");
    QTest::addColumn<bool>("connectedAfter");

    // Status events that carry nothing hold an empty-string value.
    const QVariantMap changed {{"stateChanged", ""}};
    const QVariantMap finished {{"finish", ""}};
    QTest::newRow("completes") << StandinPaymentTerminal::Run::Completes
                               << QList<QVariantMap> {changed, changed, finished} << true;
    QTest::newRow("fails") << StandinPaymentTerminal::Run::Fails
                           << QList<QVariantMap> {changed, {{"error", 5}}, changed, finished}
                           << true;
    QTest::newRow("paper runs out") << StandinPaymentTerminal::Run::PaperOut
                                    << QList<QVariantMap> {changed, {{"paperAvailability", false}},
                                           {{"error", 3}}, changed, finished}
                                    << true;
    // A disconnecting run stops after one stateChanged and leaves the terminal reporting not
    // connected.
    QTest::newRow("disconnects") << StandinPaymentTerminal::Run::Disconnects
                                 << QList<QVariantMap> {changed} << false;
}

void tst_PaymentTerminalHandler::eventsFromItsThread()
{
    QFETCH(StandinPaymentTerminal::Run, run);
    QFETCH(QList<QVariantMap>, events);
    QFETCH(bool, connectedAfter);

    velkaron::test::InThread<StandinPaymentTerminal> terminal;
    terminal->setRun(run);
    // A 1 ms step keeps the scripted run short.
    terminal->run().setInterval(1);
    PaymentBench bench(Terminal::Present, terminal.get());
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, {{"sale", fromPage(oneItem)}});
    // One sale reply plus each status event.
    QVERIFY(bench.broker.waitForCount(1 + events.size()));
    QCOMPARE(bench.broker.on(constants::PAYMENT_TERMINAL_STATUS), events);
    // Events raised in the terminal's thread are still published from the test thread.
    QVERIFY(bench.broker.allInThisThread());

    bench.broker.clear();
    // A later connected query shows the state the run left behind.
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, {{"connected", true}});
    QCOMPARE(bench.broker.on(constants::PAYMENT_TERMINAL_RESPONSE),
        (QList<QVariantMap> {{{"connected", connectedAfter}}}));
}

// The terminal goes on reporting after the handler is gone (run under AddressSanitizer).
void tst_PaymentTerminalHandler::nothingAfterTheHandlerIsGone()
{
    velkaron::test::InThread<StandinPaymentTerminal> terminal;
    terminal->setRun(StandinPaymentTerminal::Run::Completes);
    terminal->run().setInterval(1);
    bool finished = false;
    QObject context;
    // The context object makes the finish connection independent of the handler, so the test can
    // tell when the run has ended after the handler is gone.
    QObject::connect(terminal.get(), &IPaymentTerminal::finish, &context, [&] { finished = true; });
    PaymentBench bench(Terminal::Present, terminal.get());
    bench.broker.request(constants::PAYMENT_TERMINAL_REQUEST, {{"sale", fromPage(oneItem)}});
    // Removed right after the sale, while the terminal's run is still in progress.
    bench.broker.remove(bench.handler);
    QVERIFY(QTest::qWaitFor([&] { return finished; }));
    QCoreApplication::processEvents();
    // Only the sale reply, published synchronously before removal, was recorded; no status event
    // follows the removal.
    QCOMPARE(bench.broker.topics(), QStringList {constants::PAYMENT_TERMINAL_RESPONSE});
}

QTEST_MAIN(tst_PaymentTerminalHandler)

#include "tst_paymentterminalhandler.moc"
