#include "devicebench.h"
#include "documentscannerhandler.h"
#include "kandrilconstants.h"
#include "objectthread.h"
#include "passportscannerhandler.h"
#include "recordingbroker.h"
#include "standinscanner.h"
#include "warningfreetest.h"

#include <QtTest>

#include <memory>
#include <optional>

namespace constants = kandril::constants;
using velkaron::test::DeviceRobot;
using velkaron::test::RecordingBroker;

namespace {

enum class Kind { Document, Passport };
using Scanner = DeviceRobot::Presence;

// Topic names for one scanner kind; the passport set leaves progress as an empty QString because
// that kind has no progress topic.
struct Topics
{
    QString request, response, error, state, progress, finish;
};

Topics topicsOf(Kind kind)
{
    if (kind == Kind::Document)
        return {constants::SCANNER_DOCUMENT_REQUEST, constants::SCANNER_DOCUMENT_RESPONSE,
            constants::SCANNER_DOCUMENT_ERROR, constants::SCANNER_DOCUMENT_STATE,
            constants::SCANNER_DOCUMENT_PROGRESS, constants::SCANNER_DOCUMENT_FINISH};
    return {constants::SCANNER_PASSPORT_REQUEST, constants::SCANNER_PASSPORT_RESPONSE,
        constants::SCANNER_PASSPORT_ERROR, constants::SCANNER_PASSPORT_STATE, QString(),
        constants::SCANNER_PASSPORT_FINISH};
}

// The topics the broker is built with: every response and event topic of both kinds, and no
// request topic.
const QStringList allTopics {constants::SCANNER_DOCUMENT_RESPONSE,
    constants::SCANNER_DOCUMENT_ERROR, constants::SCANNER_DOCUMENT_STATE,
    constants::SCANNER_DOCUMENT_PROGRESS, constants::SCANNER_DOCUMENT_FINISH,
    constants::SCANNER_PASSPORT_RESPONSE, constants::SCANNER_PASSPORT_ERROR,
    constants::SCANNER_PASSPORT_STATE, constants::SCANNER_PASSPORT_FINISH};

Device keyOf(Kind kind)
{
    return kind == Kind::Document ? Device::DocumentScanner : Device::PassportScanner;
}

// What the scanner was asked, "operation argument", in order.
QStringList callsOf(const StandinScanner &scanner)
{
    QStringList calls;
    // Each call becomes its operation followed by its arguments as QVariant::toString gives them,
    // so a startScan with 30 reads "startScan 30" and one with 2.5 reads "startScan 2.5".
    for (const StandinCalls::Call &call : scanner.calls().all()) {
        QStringList words {call.operation};
        for (const QVariant &argument : call.arguments)
            words << argument.toString();
        calls << words.join(' ');
    }
    return calls;
}

// Both scanner handlers on a broker, which owns them; the scanner of the kind under test is
// as the host has it, the other kind's is always there.
struct ScannerBench
{
    // A non-null device replaces ownScanner as the scanner under test, as with the threaded
    // scanner in runsFromItsThread; the other kind always gets otherScanner with the default
    // presence.
    ScannerBench(Kind kind, Scanner presence = Scanner::Present, StandinScanner *device = nullptr)
        : scanner(device ? device : &ownScanner)
        , broker(allTopics)
        , topics(topicsOf(kind))
    {
        // Both scanners are added and the robot initialized before either handler is created from
        // robot.plugin().
        robot.add(keyOf(kind), scanner, presence);
        robot.add(kind == Kind::Document ? Device::PassportScanner : Device::DocumentScanner,
            &otherScanner);
        robot.init();
        document = broker.add(new kandril::DocumentScannerHandler(robot.plugin(), broker.get()));
        passport = broker.add(new kandril::PassportScannerHandler(robot.plugin(), broker.get()));
    }

    // Takes both handlers off the broker while the scanners stay alive, so a scanner can go on
    // signalling with no handler left.
    void removeHandlers()
    {
        broker.remove(document);
        broker.remove(passport);
    }

    // Declaration order matters: members are destroyed in reverse, so the broker and what it holds
    // go before the robot and the scanners the proxies stand for.
    StandinScanner ownScanner;
    StandinScanner otherScanner;
    StandinScanner *scanner;
    DeviceRobot robot;
    RecordingBroker broker;
    Topics topics;
    kandril::DocumentScannerHandler *document = nullptr;
    kandril::PassportScannerHandler *passport = nullptr;
};

// What a scanner's signals become on the page's side: topic and attributes.
QStringList eventsOf(const QList<kandril::Message> &published)
{
    QStringList events;
    for (const kandril::Message &message : published) {
        QStringList attributes;
        // QVariantMap iterates in key order, so attributes always come out sorted, as in "code=...
        // text=...".
        for (auto it = message.attributes().cbegin(); it != message.attributes().cend(); ++it) {
            const QVariant &value = it.value();
            QString text = value.toString();
            // Strings are quoted and maps show only their keys, sorted, so {number, name} prints
            // as data={name,number}; other values, such as a bool or an enum number, appear bare
            // through toString, as success=true or state=1.
            if (value.userType() == QMetaType::QString)
                text = '"' + text + '"';
            else if (value.userType() == QMetaType::QVariantMap)
                text = QStringLiteral("{%1}").arg(QStringList(value.toMap().keys()).join(','));
            attributes << it.key() + '=' + text;
        }
        events << message.type() + ' ' + attributes.join(' ');
    }
    return events;
}

} // namespace

// Lets Kind and StandinScanner::Run serve as QTest columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(StandinScanner::Run)

/*
 * The document and passport scanner handlers on the real broker with stand-in scanners
 * behind the plugin's proxies: one table of requests for both, the scanners' signals as
 * events, each scanner on its own topics, and what the scanners report from their thread.
 */
class tst_ScannerHandlers : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void progressTexts_data();
    void progressTexts();
    void signalsBecomeEvents_data();
    void signalsBecomeEvents();
    void eachScannerOnItsTopics();
    void runsFromItsThread_data();
    void runsFromItsThread();
    void nothingAfterTheHandlersAreGone();

private:
    // One row for each handler. The passport handler reads no settings: unless its own
    // expectation is given, it gets the document's without the setters.
    static void addRequest(const char *name, Scanner scanner, bool connected, bool scanResult,
        const QVariantMap &request, bool success, const QStringList &calls,
        std::optional<bool> passportSuccess = std::nullopt,
        std::optional<QStringList> passportCalls = std::nullopt);
};

void tst_ScannerHandlers::addRequest(const char *name, Scanner scanner, bool connected,
    bool scanResult, const QVariantMap &request, bool success, const QStringList &calls,
    std::optional<bool> passportSuccess, std::optional<QStringList> passportCalls)
{
    // Drops every expected call starting with "set", so {"setMode 2", "connected"} becomes
    // {"connected"} for the passport row.
    QStringList withoutSettings = calls;
    withoutSettings.erase(std::remove_if(withoutSettings.begin(), withoutSettings.end(),
                              [](const QString &call) { return call.startsWith("set"); }),
        withoutSettings.end());
    QTest::addRow("document: %s", name)
        << Kind::Document << scanner << connected << scanResult << request << success << calls;
    QTest::addRow("passport: %s", name)
        << Kind::Passport << scanner << connected << scanResult << request
        << passportSuccess.value_or(success) << passportCalls.value_or(withoutSettings);
}

void tst_ScannerHandlers::requests_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Scanner>("scanner");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("scanResult");
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("calls");

    const Scanner present = Scanner::Present;
    // With no "timeout" in the request the scan is started with 30.
    const QStringList scanned {"connected", "startScan 30"};
    const QStringList notConnected {"connected"};
    addRequest("nothing asked", present, true, true, {}, true, scanned);
    addRequest("not connected", present, false, true, {}, false, notConnected);
    addRequest("check waived", present, false, true, {{"ignore_not_connected", true}}, true,
        {"startScan 30"});
    addRequest("scan refused", present, true, false, {}, false, scanned);
    // The setters run in the fixed order mode, brightness, resolution, which is not the map's key
    // order, and all of them run before the connection check, even when that check then fails.
    addRequest("settings first, in order, also when not connected", present, false, true,
        {{"resolution", 600}, {"brightness", -5}, {"mode", 2}}, false,
        {"setMode 2", "setBrightness -5", "setResolution 600", "connected"});
    addRequest("settings at their bounds", present, true, true,
        {{"mode", 255}, {"brightness", -128}, {"resolution", 65535}}, true,
        {"setMode 255", "setBrightness -128", "setResolution 65535", "connected", "startScan 30"});
    // Fractions are rounded half up: 2.6 becomes 3 and 126.5 becomes 127.
    addRequest("numbers rounded", present, true, true, {{"mode", 2.6}, {"brightness", 126.5}}, true,
        {"setMode 3", "setBrightness 127", "connected", "startScan 30"});
    // Numeric text, even with surrounding spaces, is read as the number.
    addRequest("texts of numbers", present, true, true,
        {{"mode", "45"}, {"resolution", " 300 "}, {"timeout", "45"}}, true,
        {"setMode 45", "setResolution 300", "connected", "startScan 45"});
    addRequest("anything else is 0", present, true, true,
        {{"mode", "abc"}, {"brightness", true}, {"resolution", QVariant()}, {"timeout", "abc"}},
        true, {"setMode 0", "setBrightness 0", "setResolution 0", "connected", "startScan 0"});
    // The time-out keeps its fraction, while the settings are rounded.
    addRequest("a time-out with a fraction", present, true, true, {{"timeout", 2.5}}, true,
        {"connected", "startScan 2.5"});
    for (const auto &outOfRange : {std::pair("mode 256", QVariantMap {{"mode", 256}}),
             std::pair("mode 255.5", QVariantMap {{"mode", 255.5}}),
             std::pair("mode -1", QVariantMap {{"mode", -1}}),
             std::pair("mode as the text 300", QVariantMap {{"mode", "300"}}),
             std::pair("brightness 200", QVariantMap {{"brightness", 200}}),
             std::pair("brightness -129", QVariantMap {{"brightness", -129}}),
             std::pair("resolution 70000", QVariantMap {{"resolution", 70000}}),
             std::pair("resolution -1", QVariantMap {{"resolution", -1}}),
             std::pair("huge mode", QVariantMap {{"mode", 1e300}})}) {
        // Nothing is set, the other settings included, and nothing is scanned.
        QVariantMap request = outOfRange.second;
        // Each out-of-range row also carries a valid mode, unless mode is itself the bad field,
        // and a time-out of 5. The document row then expects neither the valid setting nor a scan.
        // The passport row, which ignores settings, still succeeds with "startScan 5".
        request.insert("timeout", 5);
        if (!request.contains("mode"))
            request.insert("mode", 1);
        addRequest((std::string("out of range: ") + outOfRange.first).c_str(), present, true, true,
            request, false, {}, true, {{"connected", "startScan 5"}});
    }
    // Every setting together with the waiver: with the scanner missing, of the wrong kind or
    // unwired, none of it reaches a scanner and the request still fails.
    const QVariantMap everything {
        {"mode", 1}, {"brightness", 1}, {"resolution", 1}, {"ignore_not_connected", true}};
    addRequest("no scanner", Scanner::Missing, true, true, everything, false, {});
    addRequest("scanner of another kind", Scanner::OtherKind, true, true, everything, false, {});
    addRequest("unwired scanner", Scanner::Unwired, true, true, {}, false, {});
    addRequest(
        "unwired scanner, check waived", Scanner::Unwired, true, true, everything, false, {});
}

void tst_ScannerHandlers::requests()
{
    QFETCH(Kind, kind);
    QFETCH(Scanner, scanner);
    QFETCH(bool, connected);
    QFETCH(bool, scanResult);
    QFETCH(QVariantMap, request);
    QFETCH(bool, success);
    QFETCH(QStringList, calls);

    ScannerBench bench(kind, scanner);
    // The connection state and scan result are set before the request, so the "connected" and
    // "startScan" calls return them.
    bench.scanner->setConnected(connected);
    bench.scanner->setScanResult(scanResult);
    bench.broker.request(bench.topics.request, request);
    // A request gets exactly one published message, on the response topic, and its only attribute
    // is success.
    QCOMPARE(bench.broker.topics(), QStringList {bench.topics.response});
    QCOMPARE(bench.broker.published().first().attributes(), (QVariantMap {{"success", success}}));
    QCOMPARE(callsOf(*bench.scanner), calls);
    // The scanner of the kind not under test is never asked anything.
    QVERIFY(callsOf(bench.otherScanner).isEmpty());
}

void tst_ScannerHandlers::progressTexts_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");

    // The text keeps at most six significant digits and switches to an exponent for small values,
    // as 12.345678 gives "12.3457" and 0.0000001 gives "1e-07".
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("six digits") << 12.345678 << "12.3457";
    QTest::newRow("rounded") << 0.1234567 << "0.123457";
    QTest::newRow("whole") << 100.0 << "100";
    QTest::newRow("tiny") << 0.0000001 << "1e-07";
}

void tst_ScannerHandlers::progressTexts()
{
    QFETCH(double, progress);
    QFETCH(QString, text);

    // Only the document kind is tested here, since the passport kind has no progress topic.
    ScannerBench bench(Kind::Document);
    bench.scanner->reportProgress(progress);
    QCOMPARE(bench.broker.on(constants::SCANNER_DOCUMENT_PROGRESS),
        (QList<QVariantMap> {{{"progress", text}}}));
}

void tst_ScannerHandlers::signalsBecomeEvents_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("document") << Kind::Document
                              << QStringList {
                                     "scanner.document.state state=1",
                                     "scanner.document.progress progress=\"0.25\"",
                                     "scanner.document.error code=\"-3\" text=\"Нет листа\"",
                                     "scanner.document.finish data={}",
                                     "scanner.document.finish data={name,number}",
                                 };
    // The passport handler publishes nothing for the progress report, so its list has one event
    // fewer.
    QTest::newRow("passport, no progress")
        << Kind::Passport
        << QStringList {
               "scanner.passport.state state=1",
               "scanner.passport.error code=\"-3\" text=\"Нет листа\"",
               "scanner.passport.finish data={}",
               "scanner.passport.finish data={name,number}",
           };
}

void tst_ScannerHandlers::signalsBecomeEvents()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, events);

    ScannerBench bench(kind);
    bench.scanner->reportState(ScannerState(1));
    bench.scanner->reportProgress(0.25);
    bench.scanner->reportError(-3, QStringLiteral("Нет листа"));
    // An empty result is still published, as data={}.
    bench.scanner->finishScan({});
    bench.scanner->finishScan(
        {{QStringLiteral("number"), QStringLiteral("123456")}, {"name", QStringLiteral("Анна")}});
    QCOMPARE(eventsOf(bench.broker.published()), events);
    // eventsOf shows only the keys of data, so the values are checked here.
    QCOMPARE(bench.broker.published().last().attributes().value("data").toMap(),
        (QVariantMap {{"number", "123456"}, {"name", QStringLiteral("Анна")}}));
}

void tst_ScannerHandlers::eachScannerOnItsTopics()
{
    ScannerBench bench(Kind::Document);
    // In a document bench otherScanner is the passport scanner, so its state must come out on the
    // passport topic.
    bench.otherScanner.reportState(ScannerState(4));
    bench.scanner->reportState(ScannerState(5));
    QCOMPARE(eventsOf(bench.broker.published()),
        QStringList({"scanner.passport.state state=4", "scanner.document.state state=5"}));
    // Requests too.
    bench.broker.clear();
    bench.broker.request(constants::SCANNER_PASSPORT_REQUEST);
    QCOMPARE(bench.broker.topics(), QStringList {constants::SCANNER_PASSPORT_RESPONSE});
    QVERIFY(callsOf(*bench.scanner).isEmpty());
    QCOMPARE(callsOf(bench.otherScanner), QStringList({"connected", "startScan 30"}));
}

void tst_ScannerHandlers::runsFromItsThread_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<StandinScanner::Run>("run");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QVariantMap>("data");

    QVariantMap document;
    for (auto [name, value] : StandinScanner::documentFields().toStdMap())
        document.insert(name, value);
    QVariantMap passport;
    for (auto [name, value] : StandinScanner::passportFields().toStdMap())
        passport.insert(name, value);
    // The response comes before any scanner event. Each run begins with state 1 and ends with
    // state 0 after a finish, or with state 2 after an error.
    QTest::newRow("a document")
        << Kind::Document << StandinScanner::Run::Document
        << QStringList {"scanner.document.response success=true", "scanner.document.state state=1",
               "scanner.document.progress progress=\"0.25\"",
               "scanner.document.progress progress=\"0.5\"",
               "scanner.document.progress progress=\"1\"",
               "scanner.document.finish data={categories,holder,number,type,valid_until}",
               "scanner.document.state state=0"}
        << document;
    QTest::newRow("a passport")
        << Kind::Passport << StandinScanner::Run::Passport
        << QStringList {"scanner.passport.response success=true", "scanner.passport.state state=1",
               "scanner.passport.finish "
               "data={birth_date,issued_by,name,number,patronymic,series,surname}",
               "scanner.passport.state state=0"}
        << passport;
    QTest::newRow("a document taken out mid-scan")
        << Kind::Document << StandinScanner::Run::FailsMidScan
        << QStringList {"scanner.document.response success=true", "scanner.document.state state=1",
               "scanner.document.progress progress=\"0.4\"",
               "scanner.document.error code=\"3\" "
               "text=\"Документ извлечён во время сканирования\"",
               "scanner.document.state state=2"}
        << QVariantMap();
    QTest::newRow("a scanner that disconnects")
        << Kind::Passport << StandinScanner::Run::Disconnects
        << QStringList {"scanner.passport.response success=true", "scanner.passport.state state=1",
               "scanner.passport.error code=\"-1\" text=\"Сканер отключён\"",
               "scanner.passport.state state=2"}
        << QVariantMap();
}

void tst_ScannerHandlers::runsFromItsThread()
{
    QFETCH(Kind, kind);
    QFETCH(StandinScanner::Run, run);
    QFETCH(QStringList, events);
    QFETCH(QVariantMap, data);

    velkaron::test::InThread<StandinScanner> scanner;
    scanner->setRun(run);
    // A one-millisecond interval keeps the threaded run short.
    scanner->run().setInterval(1);
    ScannerBench bench(kind, Scanner::Present, scanner.get());
    bench.broker.request(bench.topics.request);
    // Waits until as many messages as expected have been published, since the scanner reports from
    // its own thread.
    QVERIFY(bench.broker.waitForCount(events.size()));
    QCOMPARE(eventsOf(bench.broker.published()), events);
    // Checks that every message was published in the test thread, although the scanner signalled
    // from another one.
    QVERIFY(bench.broker.allInThisThread());
    // The rows that end in an error have no finish event, so their data is left empty and not
    // checked.
    if (!data.isEmpty())
        QCOMPARE(bench.broker.on(bench.topics.finish).first().value("data").toMap(), data);
}

// The scanner goes on reporting after the handlers are gone (run under AddressSanitizer).
void tst_ScannerHandlers::nothingAfterTheHandlersAreGone()
{
    velkaron::test::InThread<StandinScanner> scanner;
    scanner->setRun(StandinScanner::Run::Document);
    scanner->run().setInterval(1);
    int states = 0;
    QObject context;
    // Counts the scanner's state signals in the test thread through a context object,
    // independently of any handler.
    QObject::connect(scanner.get(), &IScanner::signalState, &context, [&] { ++states; });
    // The bench is declared after the threaded scanner, so it is destroyed first and the scanner
    // outlives the handlers.
    ScannerBench bench(Kind::Document, Scanner::Present, scanner.get());
    bench.broker.request(constants::SCANNER_DOCUMENT_REQUEST);
    // The handlers are removed right after the response, while the run still has its reports
    // ahead.
    bench.removeHandlers();
    // Two states mark a complete document run, from state 1 to state 0.
    QVERIFY(QTest::qWaitFor([&] { return states == 2; }));
    // Delivers any queued reports before the check, so a late publish would show up.
    QCoreApplication::processEvents();
    // Only the response, published before the handlers were removed, reaches the broker.
    QCOMPARE(bench.broker.topics(), QStringList {constants::SCANNER_DOCUMENT_RESPONSE});
}

QTEST_MAIN(tst_ScannerHandlers)

#include "tst_scannerhandlers.moc"
