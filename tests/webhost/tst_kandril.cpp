#include "kandril.h"
#include "kandrilconstants.h"
#include "kandrilmessagehandler.h"
#include "kandrilproxy.h"
#include "localhttpserver.h"
#include "messagecapture.h"
#include "messagequeuebrocker.h"
#include "pagebench.h"
#include "pagedriver.h"
#include "scopedhandler.h"
#include "testpictures.h"
#include "webenginetestmain.h"

#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using kandril::Kandril;
using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::filledPng;
using velkaron::test::HttpResponse;
using velkaron::test::LocalHttpServer;
using velkaron::test::MessageCapture;
using velkaron::test::PageDriver;

namespace {

// A forwarder that counts its destructions.
class CountedForwarder : public kandril::KandrilMessageHandler
{
public:
    CountedForwarder(kandril::KandrilProxy *proxy, int *destroyed)
        : KandrilMessageHandler(proxy)
        , m_destroyed(destroyed)
    { }
    ~CountedForwarder() override { ++*m_destroyed; }

private:
    int *m_destroyed;
};

// A host widget as a host sets it up: the forwarder, and a function on the free topic
// "system.custom.event.js" that answers on "system.custom.event.core" with the request's text.
class Host
{
public:
    explicit Host(bool withHandlers = true, int *forwardersDestroyed = nullptr)
        : page(view()->page())
    {
        widget.resize(480, 320);
        widget.show();
        if (!withHandlers)
            return;
        new CountedForwarder(
            proxy(), forwardersDestroyed ? forwardersDestroyed : &m_forwardersDestroyed);
        widget.registerEventHandler(constants::CUSTOM_EVENT_JS, [this](Message message) {
            requests << message;
            widget.brocker()->publish(Message(constants::CUSTOM_EVENT_CORE,
                {{"echo", message.attributes().value(QStringLiteral("text"))}}));
        });
    }

    QWebEngineView *view() const { return widget.findChild<QWebEngineView *>(); }
    kandril::KandrilProxy *proxy() const { return widget.findChild<kandril::KandrilProxy *>(); }

    // Loads the page through the widget and waits until its script has found the bridge.
    bool open(const QUrl &url) { return velkaron::test::PageBench::openPage(widget, page, url); }

    // Navigates from inside the page, as a link would.
    bool navigate(const QUrl &url)
    {
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        page.evaluate(QStringLiteral("location.href = '%1'").arg(url.toString()));
        return PageDriver::waitFor([&] { return !loaded.isEmpty() && view()->url() == url; }, 30000)
            && page.waitForBridge();
    }

    // Sends an echo request and waits for the reply; true when it came, before the false.
    bool echoes(const QString &text)
    {
        const int before = page.record().size();
        const int call
            = page.send(QJsonObject {{"type", constants::CUSTOM_EVENT_JS}, {"text", text}});
        if (!page.waitForReturn(call))
            return false;
        const QJsonArray record = page.record();
        return record.size() == before + 2
            && record.at(before).toObject().value("received").toObject().value("echo")
            == QJsonValue(text)
            && record.at(before + 1).toObject().value("returned") == QJsonValue(false);
    }

    Kandril widget;
    PageDriver page;
    QList<Message> requests;

private:
    int m_forwardersDestroyed = 0;
};

QByteArray cachedPage()
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
           "<body><img src=\"/cached/logo.png\"></body></html>";
}

} // namespace

/*
 * The host widget with real pages in the browser engine: the harness page talks to the bridge
 * over the web channel, from a file or from local HTTP servers (the second one a foreign
 * origin).
 */
class tst_Kandril : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutHandlersNothingReachesThePage();
    void replyArrivesBeforeSendMessageReturnsFalse();
    void hostEventReachesThePageAsItsJson();
    void touchStaysInProcess();
    void malformedMessagesAreDroppedAndTheBridgeGoesOn_data();
    void malformedMessagesAreDroppedAndTheBridgeGoesOn();
    void largeMessagesPassWhole();
    void pageLogsGoToTheDefaultCategory();
    void largePageLogsAreBounded();
    void aLoggedObjectLeavesItsTextRoom_data();
    void aLoggedObjectLeavesItsTextRoom();
    void foreignOriginIsRefusedUntilTheApplicationIsBack();
    void filePageIsServed();
    void otherSchemesOfAnHttpsApplicationAreRefused_data();
    void otherSchemesOfAnHttpsApplicationAreRefused();
    void tenLoadsInARowEachFetchAgain();
    void destructionWithAPageLoadedDeletesTheForwarderOnce();

private:
    QUrl application(const QString &page = QStringLiteral("harness.html")) const
    {
        return m_server.url(QStringLiteral("/app/") + page);
    }
    QStringList kandrilWarnings() const;
    // What pages wrote to the log: the default category.
    QStringList pageLog() const { return m_log->texts(QStringLiteral("default")); }

    LocalHttpServer m_server;
    LocalHttpServer m_foreignServer;
    std::unique_ptr<Host> m_host; // shared by the tests that need no host of their own
    // Every log message of a test.
    std::unique_ptr<MessageCapture> m_log;
};

void tst_Kandril::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_foreignServer.listen());
    for (LocalHttpServer *server : {&m_server, &m_foreignServer})
        server->route(
            QStringLiteral("/app/harness.html"), HttpResponse::html(PageDriver::harnessPage()));
    m_server.route(QStringLiteral("/cached/page.html"), HttpResponse::html(cachedPage()));
    m_server.route(QStringLiteral("/cached/logo.png"),
        HttpResponse::ok(filledPng(Qt::red, QSize(4, 4)), "image/png")
            .setHeader("Cache-Control", "max-age=86400"));

    m_host = std::make_unique<Host>();
    QVERIFY(m_host->open(application()));
}

void tst_Kandril::init()
{
    m_log = std::make_unique<MessageCapture>();
    m_host->page.clearRecord();
    m_host->requests.clear();
}

void tst_Kandril::cleanup()
{
    m_log.reset();
}

QStringList tst_Kandril::kandrilWarnings() const
{
    QStringList warnings;
    const QList<velkaron::test::CapturedMessage> messages = m_log->messages();
    for (const velkaron::test::CapturedMessage &message : messages) {
        if (message.type == QtWarningMsg && message.category == QLatin1String("kandril"))
            warnings << message.text;
    }
    return warnings;
}

void tst_Kandril::withoutHandlersNothingReachesThePage()
{
    Host bare(false);
    QVERIFY(bare.open(application()));
    bare.widget.brocker()->publish(Message(constants::USER_SAID, {{"text", "hello"}}));
    const int call = bare.page.send(QJsonObject {{"type", constants::SAY}, {"text", "hi"}});
    QVERIFY(bare.page.waitForReturn(call));
    const QJsonArray expected {QJsonObject {{"returned", false}, {"call", call}}};
    QCOMPARE(bare.page.record(), expected);
    QCOMPARE(kandrilWarnings().size(), 1);
    QVERIFY(kandrilWarnings().first().contains("\"dialog.say\""));
}

void tst_Kandril::replyArrivesBeforeSendMessageReturnsFalse()
{
    const int call = m_host->page.send(QJsonObject {{"type", constants::CUSTOM_EVENT_JS},
        {"id", "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"}, {"text", "ping"}});
    QVERIFY(m_host->page.waitForReturn(call));
    const QJsonArray record = m_host->page.record();
    QCOMPARE(record.size(), 2);
    const QJsonObject reply = record.at(0).toObject().value("received").toObject();
    QCOMPARE(reply.value("type").toString(), constants::CUSTOM_EVENT_CORE);
    QCOMPARE(reply.value("echo").toString(), QStringLiteral("ping"));
    // A reply has an id of its own.
    QVERIFY(reply.value("id").toString() != "{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}");
    QCOMPARE(record.at(1).toObject(), (QJsonObject {{"returned", false}, {"call", call}}));

    QCOMPARE(m_host->requests.size(), 1);
    const Message &request = m_host->requests.first();
    QCOMPARE(request.id(), QUuid(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}")));
    QCOMPARE(request.attributes().value("text").toString(), QStringLiteral("ping"));
    QVERIFY(kandrilWarnings().isEmpty());
}

void tst_Kandril::hostEventReachesThePageAsItsJson()
{
    const Message event(constants::USER_SAID,
        {{"text", "привет"}, {"uuid", QUuid::createUuid()}, {"url", QUrl()}, {"n", 7},
            {"list", QStringList {"a", "b"}}});
    m_host->widget.brocker()->publish(event);
    QVERIFY(m_host->page.waitForReceived(1));
    QCOMPARE(m_host->page.received(), QList<QJsonObject>({event.toJson()}));
}

void tst_Kandril::touchStaysInProcess()
{
    QList<Message> touches;
    const velkaron::test::ScopedHandler touched(m_host->widget.brocker(), constants::GENERAL_TOUCH,
        [&](Message message) { touches << message; });
    m_host->widget.brocker()->publish(Message(constants::GENERAL_TOUCH, {{"rect", 1}}));
    m_host->widget.brocker()->publish(Message(constants::GENERAL_TOUCH, {{"x", 1}, {"y", 2}}));
    const Message marker(constants::SYSTEM_PAGE_HIDDEN);
    m_host->widget.brocker()->publish(marker);
    QVERIFY(m_host->page.waitForReceived(1));
    QCOMPARE(m_host->page.received(), QList<QJsonObject>({marker.toJson()}));
    QCOMPARE(touches.size(), 2);
}

void tst_Kandril::malformedMessagesAreDroppedAndTheBridgeGoesOn_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("warning");

    const QString noTopic = QStringLiteral("Page message without a topic dropped");
    QTest::newRow("number") << "42" << noTopic;
    QTest::newRow("string") << "'text'" << noTopic;
    QTest::newRow("null") << "null" << noTopic;
    QTest::newRow("array") << "[1, 2]" << noTopic;
    QTest::newRow("empty object") << "{}" << noTopic;
    QTest::newRow("empty topic") << "{type: ''}" << noTopic;
    QTest::newRow("topic nobody serves")
        << "{type: 'no.such.topic'}"
        << QStringLiteral("Page message dropped, no handler serves \"no.such.topic\"");
    QTest::newRow("number as topic")
        << "{type: 5}" << QStringLiteral("Page message dropped, no handler serves \"5\"");
    QTest::newRow("long topic, cut")
        << "{type: 'x'.repeat(5000)}"
        << QStringLiteral("Page message dropped, no handler serves \"%1\"")
               .arg(QString(100, QLatin1Char('x')));
    QTest::newRow("line break in topic")
        << "{type: 'a\\nforged line'}"
        << QStringLiteral("Page message dropped, no handler serves \"a\\nforged line\"");
}

void tst_Kandril::malformedMessagesAreDroppedAndTheBridgeGoesOn()
{
    QFETCH(QString, expression);
    QFETCH(QString, warning);

    const int call = m_host->page.sendExpression(expression);
    QVERIFY(m_host->page.waitForReturn(call));
    QCOMPARE(
        m_host->page.record(), QJsonArray({QJsonObject {{"returned", false}, {"call", call}}}));
    QCOMPARE(kandrilWarnings(), QStringList({warning}));
    QVERIFY(m_host->requests.isEmpty());
    QVERIFY(m_host->echoes(QStringLiteral("still there")));
}

void tst_Kandril::largeMessagesPassWhole()
{
    // As a page sends a photo: a data URL of a few megabytes.
    const int call = m_host->page.sendExpression(
        QStringLiteral("{type: '%1', text: 'data:image/png;base64,' + 'A'.repeat(3 << 20)}")
            .arg(constants::CUSTOM_EVENT_JS));
    QVERIFY(m_host->page.waitForReturn(call, 120000));
    QCOMPARE(m_host->requests.size(), 1);
    QCOMPARE(m_host->requests.first().attributes().value("text").toString().size(), 22 + (3 << 20));
    QVERIFY(m_host->page.waitForReceived(1, 120000));
    QCOMPARE(m_host->page.received().first().value("echo").toString().size(), 22 + (3 << 20));
}

void tst_Kandril::pageLogsGoToTheDefaultCategory()
{
    m_host->page.evaluate(QStringLiteral(
        "bridge.log_string('ready \"now\"'); bridge.log_json('state', {a: 1, b: [true]})"));
    QVERIFY(PageDriver::waitFor([&] { return pageLog().size() >= 2; }, 10000));
    QCOMPARE(pageLog(),
        QStringList({"\"ready \\\"now\\\"\"", "\"state\" QJsonObject({\"a\":1,\"b\":[true]})"}));
    for (const velkaron::test::CapturedMessage &message : m_log->messages()) {
        if (message.category == QLatin1String("default"))
            QCOMPARE(message.type, QtDebugMsg);
    }
}

// A page's log calls with texts and objects of megabytes: each line holds the first
// characters of a long text and its length, the first entries of a long list and their
// count, and every short value.
void tst_Kandril::largePageLogsAreBounded()
{
    m_host->page.evaluate(QStringLiteral(
        "bridge.log_string('s'.repeat(5 << 20));"
        "bridge.log_json('j'.repeat(5 << 20), {level: 'info', data: 'd'.repeat(5 << 20),"
        "    list: new Array(1 << 20).fill(1)})"));
    QVERIFY(PageDriver::waitFor([&] { return pageLog().size() >= 2; }, 60000));
    const QStringList lines = pageLog();
    QCOMPARE(lines.size(), 2);
    const QString counted = QStringLiteral("... (%1 characters)\"").arg(5 << 20);
    // The page's own text as far as the logger keeps a message, its length included, so that
    // the logger writes it whole.
    const int bound = 64 * 1024;
    QCOMPARE(lines.at(0), '"' + QString(bound - 1 - counted.size(), 's') + counted);
    // The object comes whole after the text, which takes the room it leaves; the object's
    // texts are shorter.
    const int objectAt = lines.at(1).indexOf(" QJsonObject({");
    QVERIFY2(objectAt > 0 && lines.at(1).endsWith("})"), qPrintable(lines.at(1).right(200)));
    QCOMPARE(
        lines.at(1).left(objectAt), '"' + QString(objectAt - 1 - counted.size(), 'j') + counted);
    QVERIFY2(lines.at(1).contains("\"data\":\"" + QString(1000, 'd') + counted)
            && lines.at(1).contains("\"level\":\"info\"") && lines.at(1).contains("\"list\":[1,1,")
            && lines.at(1).contains(QStringLiteral(",\"... (%1 entries)\"]").arg(1 << 20)),
        qPrintable(lines.at(1).left(200) + " ... " + lines.at(1).right(200)));
    QCOMPARE(lines.at(1).size(), bound);
}

void tst_Kandril::aLoggedObjectLeavesItsTextRoom_data()
{
    QTest::addColumn<QString>("object"); // the page's expression
    // Texts of the object's form: its start, what it counted, its end.
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("8 000 numbers of 24 characters")
        << "{values: new Array(8000).fill(-1.2345678901234567e+300)}"
        << QStringList {
               "QJsonObject({\"values\":[-1.2345678901234567e+300,", ",\"... (8000 entries)\"]})"};
    // A whole number counts by its digits and its sign: 2665 entries of -1, three each with the
    // comma, in the 8000 of the bound that the key leaves.
    QTest::newRow("100 000 negative whole numbers")
        << "{values: new Array(100000).fill(-1)}"
        << QStringList {"QJsonObject({\"values\":[" + QString("-1,").repeated(2665)
               + "\"... (100000 entries)\"]})"};
    // Its characters written as six-character escapes, nested 900 deep with a count of what
    // was left out at each depth: longer than three quarters of the line.
    QTest::newRow("hidden characters nested deep")
        << "(() => { let o = new Array(8).fill('\\u2028'.repeat(1000));"
           " for (let i = 0; i < 900; ++i) o = {'': o, b: []}; return o; })()"
        << QStringList {"QJsonObject({\"\":{\"\":{\"\":", "\\u2028\\u2028", "characters))"};
}

// log_json with a short text and an object whose bounded copy is long: the text comes whole and
// the object after it, whole, or cut with its length where it would take more than three
// quarters of the line, so that the logger cuts nothing.
void tst_Kandril::aLoggedObjectLeavesItsTextRoom()
{
    QFETCH(QString, object);
    QFETCH(QStringList, parts);
    m_host->page.evaluate(QStringLiteral("bridge.log_json('a short note', %1)").arg(object));
    QVERIFY(PageDriver::waitFor([&] { return !pageLog().isEmpty(); }, 60000));
    const QString line = pageLog().first();
    const QString text = QStringLiteral("\"a short note\" ");
    QVERIFY2(line.startsWith(text + parts.first()), qPrintable(line.left(200)));
    QVERIFY2(line.endsWith(parts.last()), qPrintable(line.right(200)));
    for (const QString &part : parts)
        QVERIFY2(line.contains(part), qPrintable(part));
    QVERIFY2(line.size() - text.size() <= 48 * 1024, qPrintable(QString::number(line.size())));
}

void tst_Kandril::foreignOriginIsRefusedUntilTheApplicationIsBack()
{
    Host host;
    QVERIFY(host.open(application()));
    QVERIFY(host.echoes(QStringLiteral("at home")));
    host.page.clearRecord();

    const QUrl foreign = m_foreignServer.url(QStringLiteral("/app/harness.html"));
    QVERIFY(host.navigate(foreign));
    m_log->clear();
    for (int i = 0; i < 3; ++i) {
        const int call = host.page.send(
            QJsonObject {{"type", constants::CUSTOM_EVENT_JS}, {"text", "from abroad"}});
        QVERIFY(host.page.waitForReturn(call));
    }
    host.page.evaluate(QStringLiteral("bridge.log_string('abroad'); bridge.log_json('x', {})"));
    host.widget.brocker()->publish(Message(constants::USER_SAID, {{"text", "not for them"}}));
    // The page's log calls return nothing; a round trip after them shows they were served.
    QVERIFY(host.page.waitForReturn(host.page.send(QJsonObject {{"type", "late"}})));
    QCOMPARE(host.requests.size(), 1);
    QVERIFY(host.page.received().isEmpty());
    QVERIFY(pageLog().isEmpty());
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(m_foreignServer.port());
    QCOMPARE(kandrilWarnings().size(), 1);
    QVERIFY2(kandrilWarnings().first().contains(origin), qPrintable(kandrilWarnings().first()));

    // Back at the application's origin the bridge works again; nothing was kept for it.
    QVERIFY(host.navigate(application()));
    host.page.clearRecord();
    QVERIFY(host.echoes(QStringLiteral("home again")));
    QCOMPARE(host.page.received().size(), 1);
    QCOMPARE(kandrilWarnings().size(), 1);
}

void tst_Kandril::filePageIsServed()
{
    Host host;
    QVERIFY(host.open(PageDriver::harnessFile()));
    QVERIFY(host.echoes(QStringLiteral("from a file")));
    QVERIFY(kandrilWarnings().isEmpty());
}

void tst_Kandril::otherSchemesOfAnHttpsApplicationAreRefused_data()
{
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QString>("origin");
    QTest::newRow("http, same host and port")
        << application() << QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
    QTest::newRow("file") << PageDriver::harnessFile() << QStringLiteral("file:");
}

void tst_Kandril::otherSchemesOfAnHttpsApplicationAreRefused()
{
    QFETCH(QUrl, page);
    QFETCH(QString, origin);
    Host host;
    // The application is at the test server's host and port, over https, where the plain
    // server never completes its load; the view goes to the page meanwhile, as the
    // application's link would lead it.
    QUrl secure = application();
    secure.setScheme(QStringLiteral("https"));
    QSignalSpy started(host.view(), &QWebEngineView::loadStarted);
    host.widget.load(secure.toString());
    QVERIFY(PageDriver::waitFor([&] { return !started.isEmpty(); }, 30000));
    QSignalSpy loaded(host.view(), &QWebEngineView::loadFinished);
    host.view()->load(page);
    QVERIFY(PageDriver::waitFor(
        [&] { return !loaded.isEmpty() && loaded.constLast().at(0).toBool(); }, 30000));
    QCOMPARE(host.view()->url(), page);
    QVERIFY(host.page.waitForBridge());
    m_log->clear();

    const int call
        = host.page.send(QJsonObject {{"type", constants::CUSTOM_EVENT_JS}, {"text", "hi"}});
    QVERIFY(host.page.waitForReturn(call));
    host.widget.brocker()->publish(Message(constants::USER_SAID, {{"text", "not for them"}}));
    QVERIFY(host.page.waitForReturn(host.page.send(QJsonObject {{"type", "late"}})));
    QVERIFY(host.requests.isEmpty());
    QVERIFY(host.page.received().isEmpty());
    QCOMPARE(kandrilWarnings().size(), 1);
    QVERIFY2(kandrilWarnings().first().contains(QStringLiteral("origin %1 (").arg(origin)),
        qPrintable(kandrilWarnings().first()));
}

void tst_Kandril::tenLoadsInARowEachFetchAgain()
{
    Host host(false);
    const QUrl url = m_server.url(QStringLiteral("/cached/page.html"));
    const int before = m_server.requestCount(QStringLiteral("/cached/logo.png"));
    for (int i = 1; i <= 10; ++i) {
        QSignalSpy loaded(host.view(), &QWebEngineView::loadFinished);
        host.widget.load(url.toString());
        QVERIFY2(PageDriver::waitFor([&] { return !loaded.isEmpty(); }, 20000),
            qPrintable(QStringLiteral("load %1 never finished").arg(i)));
        QCOMPARE(loaded.constLast().at(0).toBool(), true);
        // The picture is cacheable for a day, yet every load fetches it anew.
        QVERIFY2(m_server.requestCount(QStringLiteral("/cached/logo.png")) == before + i,
            qPrintable(QStringLiteral("load %1 took the picture from the cache").arg(i)));
    }
}

void tst_Kandril::destructionWithAPageLoadedDeletesTheForwarderOnce()
{
    int forwardersDestroyed = 0;
    auto host = std::make_unique<Host>(true, &forwardersDestroyed);
    QVERIFY(host->open(application()));
    QVERIFY(host->echoes(QStringLiteral("before the end")));
    const auto captured = std::make_shared<int>(0);
    host->widget.registerEventHandler(constants::LOG, [captured](Message) {});
    QCOMPARE(captured.use_count(), 2);
    host.reset();
    QCOMPARE(forwardersDestroyed, 1);
    QCOMPARE(captured.use_count(), 1);
}

VELKARON_WEBENGINE_TEST_MAIN(tst_Kandril, [] {})

#include "tst_kandril.moc"
