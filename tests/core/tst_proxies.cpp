#include "interactionguifilter.h"
#include "interactionuserfilter.h"
#include "objectthread.h"
#include "proxywiring.h"
#include "standinasrservice.h"
#include "standindispenser.h"
#include "standininteractionservice.h"
#include "standinjoystick.h"
#include "standinkeyboard.h"
#include "standinpaymentterminal.h"
#include "standinprinter.h"
#include "standinreader.h"
#include "standinscanner.h"
#include "standinttsservice.h"
#include "warningfreetest.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

/*
 * One operation of one proxy, tried against the stand-in of the same interface. The stand-in
 * is told to answer something other than the proxy's default, so a test can tell whether the
 * answer came back or the default did.
 */
struct ProxyCase
{
    // Both create functions return new objects, and each test takes ownership of them with a
    // unique_ptr.
    std::function<QObject *()> createProxy;
    std::function<QObject *()> createStandin;
    std::function<void(QObject *proxy, QObject *standin, Qt::ConnectionType)> wire;
    std::function<StandinCalls &(QObject *standin)> calls;
    // Calls the operation through the interface, as a plugin does; an invalid QVariant for
    // operations without a result.
    std::function<QVariant(QObject *proxy)> call;
    QString operation;
    QVariantList arguments;
    QVariant defaultResult;
    QVariant answer;
};
Q_DECLARE_METATYPE(ProxyCase)

template<class Proxy, class Standin, class Interface> struct Rig
{
    template<class Call, class Configure>
    static ProxyCase operation(const QString &name, Call call, const QVariantList &arguments,
        const QVariant &defaultResult, Configure configure, const QVariant &answer)
    {
        ProxyCase row;
        row.createProxy = [] { return new Proxy; };
        row.createStandin = [configure] {
            auto *standin = new Standin;
            configure(*standin);
            return standin;
        };
        row.wire = [](QObject *proxy, QObject *standin, Qt::ConnectionType type) {
            standins::wireProxy(static_cast<Proxy *>(proxy), static_cast<Standin *>(standin), type);
        };
        row.calls = [](QObject *standin) -> StandinCalls & {
            return static_cast<Standin *>(standin)->calls();
        };
        row.call = [call](QObject *proxy) {
            // The result is wrapped in a QVariant, so bool, int and QString answers compare
            // directly with the row's values.
            return QVariant(call(static_cast<Interface *>(static_cast<Proxy *>(proxy))));
        };
        row.operation = name;
        row.arguments = arguments;
        row.defaultResult = defaultResult;
        row.answer = answer;
        return row;
    }

    template<class Call>
    static ProxyCase command(const QString &name, Call call, const QVariantList &arguments = {})
    {
        // The placeholder call that returns 0 is replaced below. Default and answer are both
        // invalid QVariants, which match the invalid QVariant the command call returns, so the
        // same comparisons hold for commands.
        ProxyCase row = operation(
            name, [](Interface *) { return 0; }, arguments, {}, [](Standin &) {}, {});
        row.call = [call](QObject *proxy) {
            call(static_cast<Interface *>(static_cast<Proxy *>(proxy)));
            return QVariant();
        };
        return row;
    }
};

using Scanner = Rig<ScannerProxy, StandinScanner, IScanner>;
using Printer = Rig<PrinterProxy, StandinPrinter, IPrinter>;
using Terminal = Rig<PaymentTerminalProxy, StandinPaymentTerminal, IPaymentTerminal>;
using Dispenser = Rig<DispenserProxy, StandinDispenser, IDispenser>;
using Keyboard = Rig<KeyboardProxy, StandinKeyboard, IKeyboard>;
using Joystick = Rig<JoystickProxy, StandinJoystick, IJoystick>;
using Reader = Rig<ReaderProxy, StandinReader, IReader>;
using TTS = Rig<TTSServiceProxy, StandinTTSService, ITTSService>;
using ASR = Rig<ASRServiceProxy, StandinASRService, IASRService>;
using Interactions = Rig<InteractionServiceProxy, StandinInteractionService, IInteractionService>;

// A filter that outlives every row that passes it around.
static InteractionFilter *sharedFilter()
{
    static InteractionUserFilter filter(InteractionUserFilter::All);
    return &filter;
}

static payment::Sale testSale()
{
    // Non-ASCII texts, a QR entry and two items make sure each field that describe() writes is
    // used.
    payment::Sale sale;
    sale.customerInfo = QStringLiteral("buyer@example.org");
    sale.infoBefore = {{QStringLiteral("Добро пожаловать"), false, 1, 2}};
    sale.infoAfter = {{QStringLiteral("https://example.org/receipt"), true, 0, 0}};
    sale.items = {{QStringLiteral("Кофе"), 120.5, 2, 3}, {QStringLiteral("Tea"), 80, 1, 0}};
    return sale;
}

// For example, the second item gives "item Tea 80 1 0". The customer line comes first, then the
// info before, the info after and the items.
static QString describe(const payment::Sale &sale)
{
    QStringList lines {sale.customerInfo};
    for (const auto *list : {&sale.infoBefore, &sale.infoAfter}) {
        for (const payment::InfoItem &item : *list)
            lines << QStringLiteral("info %1 %2 %3 %4")
                         .arg(item.text)
                         .arg(item.isQR)
                         .arg(item.alignment)
                         .arg(item.textWrap);
    }
    for (const payment::SaleItem &item : sale.items)
        lines << QStringLiteral("item %1 %2 %3 %4")
                     .arg(item.name)
                     .arg(item.price)
                     .arg(item.quantity)
                     .arg(item.taxType);
    return lines.join(QLatin1Char('\n'));
}

// Recorded arguments in a comparable form: records are compared by their fields.
static QVariantList comparable(const QVariantList &arguments)
{
    QVariantList result;
    for (const QVariant &argument : arguments) {
        // Records are turned into text in the same format the rows use for their expected
        // arguments: an ID becomes "ID 7 " followed by its UUID text. Other values pass through
        // unchanged.
        if (argument.userType() == qMetaTypeId<payment::Sale>()) {
            result.append(describe(argument.value<payment::Sale>()));
        } else if (argument.userType() == qMetaTypeId<ID>()) {
            const ID id = argument.value<ID>();
            result.append(QStringLiteral("ID %1 %2").arg(id.id()).arg(id.uuid().toString()));
        } else if (argument.userType() == qMetaTypeId<ASRResult>()) {
            const ASRResult heard = argument.value<ASRResult>();
            result.append(QStringLiteral("ASR %1 %2 %3")
                              .arg(heard.id.toString(), heard.text)
                              .arg(heard.isFinal));
        } else {
            result.append(argument);
        }
    }
    return result;
}

// A fixed UUID lets the expected argument texts be built ahead of the call.
static const QUuid utterance
    = QUuid::fromString(QStringLiteral("{9a1c6d2e-57b0-4c8e-b1f4-2d3e4f5a6b7c}"));

static void addDeviceRows()
{
    const auto none = [](auto &) {};
    QTest::newRow("Scanner::connected") << Scanner::operation(
        "connected", [](IScanner *s) { return s->connected(); }, {}, false, none, true);
    QTest::newRow("Scanner::state") << Scanner::operation(
        "state", [](IScanner *s) { return int(s->state()); }, {}, 0,
        [](StandinScanner &s) { s.setState(ScannerState(5)); }, 5);
    QTest::newRow("Scanner::error") << Scanner::operation(
        "error", [](IScanner *s) { return s->error(); }, {}, 0,
        [](StandinScanner &s) { s.setError(17, QStringLiteral("jam")); }, 17);
    QTest::newRow("Scanner::errorString") << Scanner::operation(
        "errorString", [](IScanner *s) { return s->errorString(); }, {}, QString(),
        [](StandinScanner &s) { s.setError(17, QStringLiteral("jam")); }, QStringLiteral("jam"));
    QTest::newRow("Scanner::isProgressAvailable") << Scanner::operation(
        "isProgressAvailable", [](IScanner *s) { return s->isProgressAvailable(); }, {}, false,
        none, true);
    QTest::newRow("Scanner::startScan") << Scanner::operation(
        "startScan", [](IScanner *s) { return s->startScan(30); }, {30.0}, false, none, true);
    QTest::newRow("Scanner::setMode")
        << Scanner::command("setMode", [](IScanner *s) { s->setMode(200); }, {200});
    QTest::newRow("Scanner::setBrightness")
        << Scanner::command("setBrightness", [](IScanner *s) { s->setBrightness(-20); }, {-20});
    QTest::newRow("Scanner::setResolution")
        << Scanner::command("setResolution", [](IScanner *s) { s->setResolution(600); }, {600});

    QTest::newRow("Printer::connected") << Printer::operation(
        "connected", [](IPrinter *p) { return p->connected(); }, {}, false, none, true);
    QTest::newRow("Printer::state") << Printer::operation(
        "state", [](IPrinter *p) { return int(p->state()); }, {}, 0,
        [](StandinPrinter &p) { p.setState(PrinterState::NotConnected); }, 3);
    QTest::newRow("Printer::error") << Printer::operation(
        "error", [](IPrinter *p) { return p->error(); }, {}, 0,
        [](StandinPrinter &p) { p.setError(2, QStringLiteral("paper low")); }, 2);
    QTest::newRow("Printer::errorString") << Printer::operation(
        "errorString", [](IPrinter *p) { return p->errorString(); }, {}, QString(),
        [](StandinPrinter &p) { p.setError(2, QStringLiteral("paper low")); },
        QStringLiteral("paper low"));
    QTest::newRow("Printer::startPrint") << Printer::operation(
        "startPrint", [](IPrinter *p) { return p->startPrint(QStringLiteral("/tmp/ticket.png")); },
        {QStringLiteral("/tmp/ticket.png")}, false, none, true);

    QTest::newRow("PaymentTerminal::connected") << Terminal::operation(
        "connected", [](IPaymentTerminal *t) { return t->connected(); }, {}, false, none, true);
    QTest::newRow("PaymentTerminal::state") << Terminal::operation(
        "state", [](IPaymentTerminal *t) { return int(t->state()); }, {}, 0,
        [](StandinPaymentTerminal &t) { t.setState(payment::State(4)); }, 4);
    QTest::newRow("PaymentTerminal::error") << Terminal::operation(
        "error", [](IPaymentTerminal *t) { return t->error(); }, {}, 0,
        [](StandinPaymentTerminal &t) { t.setError(99); }, 99);
    QTest::newRow("PaymentTerminal::sale") << Terminal::operation(
        "sale", [](IPaymentTerminal *t) { return t->sale(testSale()); }, {describe(testSale())},
        false, none, true);
    QTest::newRow("PaymentTerminal::refund") << Terminal::operation(
        "refund", [](IPaymentTerminal *t) { return t->refund(testSale()); }, {describe(testSale())},
        false, none, true);
    QTest::newRow("PaymentTerminal::openSession")
        << Terminal::command("openSession", [](IPaymentTerminal *t) { t->openSession(); });
    QTest::newRow("PaymentTerminal::reportX")
        << Terminal::command("reportX", [](IPaymentTerminal *t) { t->reportX(); });
    QTest::newRow("PaymentTerminal::reportZ")
        << Terminal::command("reportZ", [](IPaymentTerminal *t) { t->reportZ(); });

    QTest::newRow("Dispenser::connected") << Dispenser::operation(
        "connected", [](IDispenser *d) { return d->connected(); }, {}, false, none, true);
    QTest::newRow("Dispenser::status") << Dispenser::operation(
        "status", [](IDispenser *d) { return int(d->status()); }, {}, 0,
        [](StandinDispenser &d) { d.changeStatus(IDispenser::CardJam | IDispenser::CaptSensor1); },
        0x21);
    QTest::newRow("Dispenser::reset")
        << Dispenser::command("reset", [](IDispenser *d) { d->reset(); });
    QTest::newRow("Dispenser::dispenseCard")
        << Dispenser::command("dispenseCard", [](IDispenser *d) { d->dispenseCard(4); }, {4});
    QTest::newRow("Dispenser::captureCard")
        << Dispenser::command("captureCard", [](IDispenser *d) { d->captureCard(); });

    QTest::newRow("Keyboard::isVisible") << Keyboard::operation(
        "isVisible", [](IKeyboard *k) { return k->isVisible(); }, {}, false,
        [](StandinKeyboard &k) { k.toggle(true), k.calls().clear(); }, true);
    QTest::newRow("Keyboard::locale") << Keyboard::operation(
        "locale", [](IKeyboard *k) { return k->locale(); }, {}, QString(),
        [](StandinKeyboard &k) { k.setLocale(QStringLiteral("ru")), k.calls().clear(); },
        QStringLiteral("ru"));
    QTest::newRow("Keyboard::setLocale") << Keyboard::command("setLocale",
        [](IKeyboard *k) { k->setLocale(QStringLiteral("en")); }, {QStringLiteral("en")});
    QTest::newRow("Keyboard::toggle")
        << Keyboard::command("toggle", [](IKeyboard *k) { k->toggle(true); }, {true});
    // The proxy keeps the interface's show() and hide(): they arrive as toggle.
    QTest::newRow("Keyboard::show")
        << Keyboard::command("toggle", [](IKeyboard *k) { k->show(); }, {true});
    QTest::newRow("Keyboard::hide")
        << Keyboard::command("toggle", [](IKeyboard *k) { k->hide(); }, {false});

    QTest::newRow("Joystick::isEnabled") << Joystick::operation(
        "isEnabled", [](IJoystick *j) { return j->isEnabled(); }, {}, false, none, true);
    QTest::newRow("Joystick::setEnabled")
        << Joystick::command("setEnabled", [](IJoystick *j) { j->setEnabled(false); }, {false});

    QTest::newRow("Reader::connected") << Reader::operation(
        "connected", [](IReader *r) { return r->connected(); }, {}, false, none, true);
}

static void addServiceRows()
{
    const auto none = [](auto &) {};
    QTest::newRow("TTSService::voice") << TTS::operation(
        "voice", [](ITTSService *t) { return t->voice(); }, {}, QString(),
        [](StandinTTSService &t) { t.setVoice(QStringLiteral("anna")), t.calls().clear(); },
        QStringLiteral("anna"));
    QTest::newRow("TTSService::setVoice") << TTS::command("setVoice",
        [](ITTSService *t) { t->setVoice(QStringLiteral("irina")); }, {QStringLiteral("irina")});
    QTest::newRow("TTSService::rate") << TTS::operation(
        "rate", [](ITTSService *t) { return t->rate(); }, {}, 0,
        [](StandinTTSService &t) { t.setRate(50), t.calls().clear(); }, 50);
    QTest::newRow("TTSService::setRate")
        << TTS::command("setRate", [](ITTSService *t) { t->setRate(70); }, {70});
    QTest::newRow("TTSService::pitch") << TTS::operation(
        "pitch", [](ITTSService *t) { return t->pitch(); }, {}, 0,
        [](StandinTTSService &t) { t.setPitch(30), t.calls().clear(); }, 30);
    QTest::newRow("TTSService::setPitch")
        << TTS::command("setPitch", [](ITTSService *t) { t->setPitch(20); }, {20});
    QTest::newRow("TTSService::setDefaults")
        << TTS::command("setDefaults", [](ITTSService *t) { t->setDefaults(); });
    // Job ids are fresh; what matters is whether one came back.
    QTest::newRow("TTSService::start") << TTS::operation(
        "start", [](ITTSService *t) { return !t->start(QStringLiteral("Привет")).isNull(); },
        {QStringLiteral("Привет"), true, true, QStringLiteral("ID 0 %1").arg(QUuid().toString()), 0,
            false},
        false, none, true);
    QTest::newRow("TTSService::start, every argument") << TTS::operation(
        "start",
        [](ITTSService *t) {
            return !t->start(QStringLiteral("Hi"), false, false, ID(7, utterance),
                         Replica::Interview, true)
                        .isNull();
        },
        {QStringLiteral("Hi"), false, false, QStringLiteral("ID 7 %1").arg(utterance.toString()), 5,
            true},
        false, none, true);
    QTest::newRow("TTSService::cancel")
        << TTS::command("cancel", [](ITTSService *t) { t->cancel(); });
    QTest::newRow("TTSService::continue_speech")
        << TTS::command("continue_speech", [](ITTSService *t) { t->continue_speech(); });
    QTest::newRow("TTSService::test") << TTS::command("test", [](ITTSService *t) { t->test(); });

    QTest::newRow("ASRService::process")
        << ASR::command("process", [](IASRService *a) { a->process(true); }, {true});

    QTest::newRow("InteractionService::state") << Interactions::operation(
        "state", [](IInteractionService *i) { return int(i->state()); }, {}, 0,
        [](StandinInteractionService &i) { i.update(), i.calls().clear(); }, 1);
    QTest::newRow("InteractionService::timeout") << Interactions::operation(
        "timeout", [](IInteractionService *i) { return i->timeout(); }, {}, 0,
        [](StandinInteractionService &i) { i.setTimeout(5000), i.calls().clear(); }, 5000);
    QTest::newRow("InteractionService::setTimeout") << Interactions::command(
        "setTimeout", [](IInteractionService *i) { i->setTimeout(3000); }, {3000});
    QTest::newRow("InteractionService::filters") << Interactions::operation(
        "filters", [](IInteractionService *i) { return i->filters(Interaction::Start).size(); },
        {int(Interaction::Start)}, 0,
        [](StandinInteractionService &i) {
            i.addFilter(Interaction::Start, sharedFilter()), i.calls().clear();
        },
        1);
    QTest::newRow("InteractionService::addFilter") << Interactions::command("addFilter",
        [](IInteractionService *i) { i->addFilter(Interaction::Update, sharedFilter()); },
        {int(Interaction::Update), QVariant::fromValue(sharedFilter())});
    QTest::newRow("InteractionService::resetAllFilters") << Interactions::command("resetAllFilters",
        [](IInteractionService *i) { i->resetAllFilters(Interaction::Both); },
        {int(Interaction::Both)});
    QTest::newRow("InteractionService::check") << Interactions::command("check",
        [](IInteractionService *i) {
            i->check(Interaction::HumanSpeech,
                QVariant::fromValue(ASRResult {utterance, QStringLiteral("Здравствуйте"), true}));
        },
        {0, QStringLiteral("ASR %1 Здравствуйте 1").arg(utterance.toString())});
    QTest::newRow("InteractionService::update")
        << Interactions::command("update", [](IInteractionService *i) { i->update(); });
    QTest::newRow("InteractionService::finish")
        << Interactions::command("finish", [](IInteractionService *i) { i->finish(); });
}

// A call or notification Qt cannot carry is dropped with nothing but a warning.
class TestProxies : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    // Each data function builds the same full table of rows.
    void withoutReceiver_data() { addRows(); }
    void withoutReceiver();
    void directReceiver_data() { addRows(); }
    void directReceiver();
    void blockingQueuedReceiver_data() { addRows(); }
    void blockingQueuedReceiver();
    void queuedReceiverGivesDefault_data() { addRows(); }
    void queuedReceiverGivesDefault();

    void lastDirectReceiverAnswers();
    void propertiesReadThroughOperations();
    void slotsInvokedByNameReachTheReceiver();
    void notificationsAreRelayed();
    void serviceNotificationsAreRelayed();
    void ttsStartShorterForms_data();
    void ttsStartShorterForms();

private:
    static void addRows();
};

void TestProxies::addRows()
{
    // The column must exist before any rows are added.
    QTest::addColumn<ProxyCase>("row");
    addDeviceRows();
    addServiceRows();
}

void TestProxies::withoutReceiver()
{
    QFETCH(ProxyCase, row);
    std::unique_ptr<QObject> proxy(row.createProxy());
    // With nothing connected, the proxy falls back to its default.
    QCOMPARE(row.call(proxy.get()), row.defaultResult);
}

void TestProxies::directReceiver()
{
    QFETCH(ProxyCase, row);
    std::unique_ptr<QObject> proxy(row.createProxy());
    std::unique_ptr<QObject> standin(row.createStandin());
    row.wire(proxy.get(), standin.get(), Qt::DirectConnection);

    QCOMPARE(row.call(proxy.get()), row.answer);
    QCOMPARE(row.calls(standin.get()).operations(), QStringList {row.operation});
    QCOMPARE(comparable(row.calls(standin.get()).last(row.operation)), row.arguments);
}

void TestProxies::blockingQueuedReceiver()
{
    QFETCH(ProxyCase, row);
    std::unique_ptr<QObject> proxy(row.createProxy());
    std::unique_ptr<QObject> standin(row.createStandin());
    QThread *answeredIn = nullptr;
    // The hook notes the thread that runs the operation, to show that the call crossed into the
    // worker rather than running here.
    row.calls(standin.get()).onCall(row.operation, [&](const QVariantList &) {
        answeredIn = QThread::currentThread();
    });
    velkaron::test::ObjectThread worker;
    worker.adopt(standin.get());
    row.wire(proxy.get(), standin.get(), Qt::BlockingQueuedConnection);

    QCOMPARE(row.call(proxy.get()), row.answer);
    QCOMPARE(answeredIn, worker.thread());
    QCOMPARE(row.calls(standin.get()).operations(), QStringList {row.operation});
    QCOMPARE(comparable(row.calls(standin.get()).last(row.operation)), row.arguments);
}

// A plain queued connection delivers the call, with copies of its arguments, but the caller
// has long returned with the default by then.
void TestProxies::queuedReceiverGivesDefault()
{
    QFETCH(ProxyCase, row);
    std::unique_ptr<QObject> proxy(row.createProxy());
    std::unique_ptr<QObject> standin(row.createStandin());
    velkaron::test::ObjectThread worker;
    worker.adopt(standin.get());
    row.wire(proxy.get(), standin.get(), Qt::QueuedConnection);

    QCOMPARE(row.call(proxy.get()), row.defaultResult);
    QTRY_COMPARE(row.calls(standin.get()).count(row.operation), 1);
    QCOMPARE(comparable(row.calls(standin.get()).last(row.operation)), row.arguments);
}

void TestProxies::lastDirectReceiverAnswers()
{
    PrinterProxy proxy;
    IPrinter &printer = proxy;
    StandinPrinter first;
    StandinPrinter second;
    first.setError(1, QStringLiteral("first"));
    second.setError(2, QStringLiteral("second"));
    standins::wireProxy(&proxy, &first);
    standins::wireProxy(&proxy, &second);
    QCOMPARE(printer.errorString(), QStringLiteral("second"));
    QCOMPARE(first.calls().count(QStringLiteral("errorString")), 1);

    // A receiver that returns nothing leaves the answer as it is.
    int listened = 0;
    connect(&proxy, &PrinterProxy::errorString, this, [&] { ++listened; });
    QCOMPARE(printer.errorString(), QStringLiteral("second"));
    QCOMPARE(listened, 1);
}

void TestProxies::propertiesReadThroughOperations()
{
    PaymentTerminalProxy terminalProxy;
    StandinPaymentTerminal terminal;
    terminal.setState(payment::State(6));
    // Unwired, the property gives the default state. Once wired, the read goes through the state
    // operation, which is recorded once.
    QCOMPARE(terminalProxy.property("state").value<payment::State>(), payment::State(0));
    standins::wireProxy(&terminalProxy, &terminal);
    QCOMPARE(terminalProxy.property("state").value<payment::State>(), payment::State(6));
    QCOMPARE(terminal.calls().operations(), QStringList {"state"});

    JoystickProxy joystickProxy;
    StandinJoystick joystick;
    standins::wireProxy(&joystickProxy, &joystick);
    // Writing the property calls setEnabled and reading it calls isEnabled, recorded in that
    // order.
    QVERIFY(joystickProxy.setProperty("enabled", false));
    QCOMPARE(joystickProxy.property("enabled"), QVariant(false));
    QCOMPARE(joystick.calls().operations(), (QStringList {"setEnabled", "isEnabled"}));
}

void TestProxies::slotsInvokedByNameReachTheReceiver()
{
    KeyboardProxy keyboardProxy;
    StandinKeyboard keyboard;
    standins::wireProxy(&keyboardProxy, &keyboard);
    QVERIFY(QMetaObject::invokeMethod(&keyboardProxy, "toggle", Q_ARG(bool, true)));
    // hide, invoked by name, also arrives as toggle, with false.
    QVERIFY(QMetaObject::invokeMethod(&keyboardProxy, "hide"));
    QCOMPARE(
        keyboard.calls().every(QStringLiteral("toggle")), (QList<QVariantList> {{true}, {false}}));

    PaymentTerminalProxy terminalProxy;
    StandinPaymentTerminal terminal;
    terminal.setSaleResult(true);
    standins::wireProxy(&terminalProxy, &terminal);
    bool taken = false;
    QVERIFY(QMetaObject::invokeMethod(
        &terminalProxy, "sale", Q_RETURN_ARG(bool, taken), Q_ARG(payment::Sale, testSale())));
    QVERIFY(taken);
    QCOMPARE(comparable(terminal.calls().last(QStringLiteral("sale"))),
        QVariantList {describe(testSale())});
}

void TestProxies::notificationsAreRelayed()
{
    // The device answers from its own thread; the plugin's proxy re-emits in the plugin's.
    PrinterProxy printerProxy;
    PaymentTerminalProxy terminalProxy;
    velkaron::test::InThread<StandinPrinter> printer;
    velkaron::test::InThread<StandinPaymentTerminal> terminal;
    standins::wireProxy(&printerProxy, printer.get());
    standins::wireProxy(&terminalProxy, terminal.get());

    QSignalSpy printerErrors(&printerProxy, &IPrinter::signalError);
    QSignalSpy printerStates(&printerProxy, &IPrinter::signalState);
    QSignalSpy terminalErrors(&terminalProxy, qOverload<int>(&IPaymentTerminal::error));
    QMetaObject::invokeMethod(
        printer.get(), [&] { printer->reportError(1, QStringLiteral("no paper")); });
    QMetaObject::invokeMethod(terminal.get(), [&] { terminal->reportError(42); });

    // One printer report raises both an error and an Error state. The test waits for the state and
    // expects the error to be there already.
    QTRY_COMPARE(printerStates.count(), 1);
    QCOMPARE(printerErrors.count(), 1);
    QCOMPARE(printerErrors.at(0), (QVariantList {1, QStringLiteral("no paper")}));
    QCOMPARE(printerStates.at(0).at(0).value<PrinterState>(), PrinterState::Error);
    QTRY_COMPARE(terminalErrors.count(), 1);
    QCOMPARE(terminalErrors.at(0).at(0), QVariant(42));
    // The proxy answers the operation error() through the same wiring.
    QCOMPARE(static_cast<IPaymentTerminal &>(terminalProxy).error(), 42);
}

void TestProxies::serviceNotificationsAreRelayed()
{
    InteractionServiceProxy interactionProxy;
    TTSServiceProxy ttsProxy;
    velkaron::test::InThread<StandinInteractionService> interactions;
    velkaron::test::InThread<StandinTTSService> tts;
    standins::wireProxy(&interactionProxy, interactions.get());
    standins::wireProxy(&ttsProxy, tts.get());

    // QSignalSpy cannot record a bare "State" (see IInteractionService::stateChanged).
    QVector<IInteractionService::State> stateChanged;
    connect(&interactionProxy, &IInteractionService::stateChanged,
        [&stateChanged](IInteractionService::State state) { stateChanged.append(state); });
    QSignalSpy started(&interactionProxy, &IInteractionService::started);
    QSignalSpy finished(&interactionProxy, &IInteractionService::finished);
    IInteractionService &interaction = interactionProxy;
    interaction.update();
    QCOMPARE(interaction.state(), IInteractionService::State::Interaction);
    QTRY_COMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).value<Interaction::Reason>(), Interaction::User);
    interaction.finish();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(stateChanged,
        (QVector<IInteractionService::State> {
            IInteractionService::State::Interaction, IInteractionService::State::NonInteraction}));

    using JobProcess = void (ITTSService::*)(const QUuid &, const bool &);
    using TextProcess = void (ITTSService::*)(const QString &, const bool &);
    // The two aliases pick the two overloads of process: one carries the job id, the other the
    // text.
    QSignalSpy jobs(&ttsProxy, JobProcess(&ITTSService::process));
    QSignalSpy texts(&ttsProxy, TextProcess(&ITTSService::process));
    ITTSService &speech = ttsProxy;
    const QUuid job = speech.start(QStringLiteral("Добрый день"));
    QVERIFY(!job.isNull());
    QTRY_COMPARE(jobs.count(), 1);
    speech.cancel();
    QTRY_COMPARE(jobs.count(), 2);
    // Starting gives the job with true, and cancelling gives the same job with false. The text
    // overload carries the spoken text in the same way.
    QCOMPARE(jobs, (QList<QVariantList> {{job, true}, {job, false}}));
    QCOMPARE(texts,
        (QList<QVariantList> {
            {QStringLiteral("Добрый день"), true}, {QStringLiteral("Добрый день"), false}}));
}

void TestProxies::ttsStartShorterForms_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<bool>("throughProxy");
    // Twelve rows: one to six given arguments, each sent once to the service and once to the
    // proxy.
    for (int given = 1; given <= 6; ++given) {
        QTest::addRow("service, %d arguments", given) << given << false;
        QTest::addRow("proxy, %d arguments", given) << given << true;
    }
}

// Calls by name may leave out trailing arguments: the service's slot, and the proxy's signal
// (which emits its full form), then see the defaults in their place.
void TestProxies::ttsStartShorterForms()
{
    QFETCH(int, given);
    QFETCH(bool, throughProxy);
    StandinTTSService tts;
    TTSServiceProxy proxy;
    standins::wireProxy(&proxy, &tts);

    const QString text = QStringLiteral("Привет");
    const bool no = false;
    const bool yes = true;
    const ID id(7, utterance);
    const Replica::Type type = Replica::Interview;
    const QGenericArgument arguments[6] = {Q_ARG(QString, text), Q_ARG(bool, no), Q_ARG(bool, no),
        Q_ARG(ID, id), Q_ARG(Replica::Type, type), Q_ARG(bool, yes)};
    // An empty QGenericArgument marks the end of the arguments for invokeMethod, so only the first
    // given ones are passed.
    auto argument
        = [&](int index) { return index < given ? arguments[index] : QGenericArgument(); };
    QUuid job;
    QVERIFY(QMetaObject::invokeMethod(throughProxy ? static_cast<QObject *>(&proxy) : &tts, "start",
        Q_RETURN_ARG(QUuid, job), argument(0), argument(1), argument(2), argument(3), argument(4),
        argument(5)));
    QVERIFY(!job.isNull());

    // For example, with three given, the service records the text, false, false, the default ID
    // with id 0 and a null UUID, type 0 and false. A defaulted flag is true for the first two
    // bools and false for the last one.
    const QVariantList expected = {
        text,
        given <= 1,
        given <= 2,
        given > 3 ? QStringLiteral("ID 7 %1").arg(utterance.toString())
                  : QStringLiteral("ID 0 %1").arg(QUuid().toString()),
        given > 4 ? 5 : 0,
        given > 5,
    };
    QCOMPARE(tts.calls().count(QStringLiteral("start")), 1);
    QCOMPARE(comparable(tts.calls().last(QStringLiteral("start"))), expected);
}

QTEST_GUILESS_MAIN(TestProxies)
#include "tst_proxies.moc"
