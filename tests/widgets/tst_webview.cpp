/*
 * Tests WebView, a widget that hosts a QQuickWidget scene whose root exposes the current web page
 * as a "currentWebView" property. Every test loads pages from a shared LocalHttpServer; page
 * scripts report results by fetching /report?..., and reports() reads those queries back from the
 * server's request log. The helpers reach into the scene with findChild by type or object name.
 * They also build input by hand, as mouse, touch and key events sent to the QQuickWidget alone.
 * init and cleanup wrap each test in a fresh MessageCapture, so the scene's log lines can be
 * checked per test. A child-process entry point runs the view without the WebBrowser module, and
 * the test main registers that module for all the other tests.
 */
#include "localhttpserver.h"
#include "messagecapture.h"
#include "testcertificate.h"
#include "webbrowsermodule.h"
#include "webenginetestmain.h"
#include "webview.h"

#include <QAction>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using velkaron::test::HttpRequest;
using velkaron::test::HttpResponse;
using velkaron::test::LocalHttpServer;

namespace {

QByteArray page(const QByteArray &title, const QByteArray &body = QByteArray())
{
    // Builds a minimal UTF-8 page with a zero body margin, so page coordinates start at the view's
    // top-left corner.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title
        + "</title></head><body style=\"margin:0\">" + body + "</body></html>";
}

// A page whose whole surface is one element, so that a tap anywhere hits it.
QByteArray fullPage(const QByteArray &title, const QByteArray &element)
{
    // The fixed div covers the whole viewport, so a tap at any point of the view lands on the
    // element inside it.
    return page(title,
        "<div id=\"all\" style=\"position:fixed;left:0;top:0;width:100%;height:100%\">" + element
            + "</div>");
}

} // namespace

// A host that forgot to register the "WebBrowser" module: the scene cannot load, and the
// view must stay usable as an empty widget.
VELKARON_TEST_CHILD(withoutWebBrowserModule)
{
    // Context sharing has to be set, and the web engine initialised, before the QApplication is
    // created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngine::initialize();
    QApplication app(argc, argv);
    WebView view;
    view.load(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    view.newPage();
    view.clear();
    view.closePage();
    view.stop();
    // With the scene missing, no page exists to supply actions; returning 2 lets the parent test
    // tell this case apart from a crash or success.
    if (view.pageAction(QWebEnginePage::Back))
        return 2;
    return 0;
}

class TestWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstPageIsWiredAndRelaysItsSignals();
    void actionsDriveTheCurrentPage();
    void newPageReplacesPageAndActions();
    void closePageBlanksThePage();
    void popupWithoutTapIsBlocked();
    void tappedPopupOpensInTheSamePage();
    void tapsReachThePageAndAreTracked();
    void permissionRequestsAreRefused_data();
    void permissionRequestsAreRefused();
    void fullScreenIsRefused();
    void basicAuthenticationDialog_data();
    void basicAuthenticationDialog();
    void selfSignedCertificateIsRejected();
    void pageCloseRequestBlanksThePage();
    void crashedRendererIsReloaded();
    void missingWebBrowserModuleLeavesAnEmptyView();
    void dialogDefaultContent_data();
    void dialogDefaultContent();

private:
    QQuickWidget *quickWidget(WebView &view) const;
    QObject *currentPage(WebView &view) const;
    QQuickItem *sceneItem(WebView &view, const char *name) const;
    bool showAndActivate(WebView &view, const QSize &size = QSize(800, 600));
    bool loadAndWait(WebView &view, const QUrl &url);
    void tap(WebView &view, const QPointF &scenePoint);
    void tapItem(WebView &view, QQuickItem *item);
    void typeText(WebView &view, const QString &text);
    void moveMouse(WebView &view, const QPoint &point, Qt::MouseButtons buttons);
    QList<QByteArray> reports() const;
    bool waitForReport(const QByteArray &prefix);

    QStringList messages() const;

    // Holds the generated certificate and the QML scene file and is removed when the test object
    // is destroyed.
    QTemporaryDir m_folder;
    // Shared by all tests; routes added in initTestCase and those added by single tests stay
    // registered for later ones.
    LocalHttpServer m_server;
    // The scene's log lines ("Warning: Blocked a popup window.", ...) while a test runs.
    std::unique_ptr<velkaron::test::MessageCapture> m_messages;
};

void TestWebView::initTestCase()
{
    // The report route answers plain "ok", so the pages' fetch calls succeed and leave a request
    // in the server log.
    QVERIFY(m_server.listen());
    m_server.route("/a", HttpResponse::html(page("A", "<p>first</p>")));
    m_server.route("/b", HttpResponse::html(page("B", "<p>second</p>")));
    m_server.route("/report", HttpResponse::ok("ok", "text/plain"));
    m_server.route("/popup-target", HttpResponse::html(page("Target")));
}

void TestWebView::init()
{
    // A new capture per test, so messages() sees only lines logged during the current test.
    m_messages = std::make_unique<velkaron::test::MessageCapture>();
}

void TestWebView::cleanup()
{
    m_messages.reset();
}

QStringList TestWebView::messages() const
{
    return m_messages->texts();
}

QQuickWidget *TestWebView::quickWidget(WebView &view) const
{
    return view.findChild<QQuickWidget *>();
}

QObject *TestWebView::currentPage(WebView &view) const
{
    // Requires that the view holds a QQuickWidget with a loaded root object; otherwise this
    // dereferences null.
    return quickWidget(view)->rootObject()->property("currentWebView").value<QObject *>();
}

QQuickItem *TestWebView::sceneItem(WebView &view, const char *name) const
{
    // Searches the whole scene tree by objectName and returns null when no item has that name.
    return quickWidget(view)->rootObject()->findChild<QQuickItem *>(QLatin1String(name));
}

bool TestWebView::showAndActivate(WebView &view, const QSize &size)
{
    view.resize(size);
    view.show();
    view.activateWindow();
    // The window has to be active before synthesised mouse, touch and key input reaches the page.
    return QTest::qWaitForWindowActive(&view);
}

bool TestWebView::loadAndWait(WebView &view, const QUrl &url)
{
    QSignalSpy loading(&view, &WebView::loadFinished);
    view.load(url);
    // The loading flag goes up, then down once the page is in.
    return QTest::qWaitFor(
        [&] {
            // Done once the latest loadFinished carries false and the page shows the requested
            // URL; a load that ends elsewhere times out after 20 s and returns false.
            return !loading.isEmpty() && !loading.constLast().at(0).toBool()
                && currentPage(view)->property("url").toUrl() == url;
        },
        20000);
}

void TestWebView::tap(WebView &view, const QPointF &scenePoint)
{
    QQuickWidget *widget = quickWidget(view);
    const QPoint point = scenePoint.toPoint();
    // The pointer is moved in first so the press arrives where the page believes the mouse is; the
    // 50 ms hold keeps press and release as separate events.
    moveMouse(view, point, Qt::NoButton);
    QTest::mousePress(widget, Qt::LeftButton, {}, point);
    QTest::qWait(50);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
}

void TestWebView::tapItem(WebView &view, QQuickItem *item)
{
    tap(view, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

// A move of the mouse over the view, delivered to it alone (QTest would move the pointer of
// the whole display instead).
void TestWebView::moveMouse(WebView &view, const QPoint &point, Qt::MouseButtons buttons)
{
    QQuickWidget *widget = quickWidget(view);
    // buttons is the set held during the move, e.g. LeftButton while dragging, so the scene can
    // tell a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, buttons,
        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Key by key, as a keyboard sends it; also characters that QTest has no key code for.
void TestWebView::typeText(WebView &view, const QString &text)
{
    // Each character is sent as Key_unknown carrying the character as text, so characters with no
    // key code, such as Cyrillic letters, still reach the focused field.
    for (const QChar character : text)
        QTest::sendKeyEvent(
            QTest::Click, quickWidget(view), Qt::Key_unknown, QString(character), Qt::NoModifier);
}

QList<QByteArray> TestWebView::reports() const
{
    QList<QByteArray> queries;
    // Keeps only the decoded query of each /report request, e.g. "/report?camera=NotAllowedError"
    // yields "camera=NotAllowedError".
    for (const HttpRequest &request : m_server.requests()) {
        if (request.path() == QLatin1String("/report"))
            queries.append(QUrl::fromEncoded(request.target).query(QUrl::FullyDecoded).toUtf8());
    }
    return queries;
}

bool TestWebView::waitForReport(const QByteArray &prefix)
{
    // Polls the server log for up to 20 s until some report starts with prefix.
    return QTest::qWaitFor(
        [&] {
            for (const QByteArray &report : reports()) {
                if (report.startsWith(prefix))
                    return true;
            }
            return false;
        },
        20000);
}

void TestWebView::firstPageIsWiredAndRelaysItsSignals()
{
    WebView view;
    QSignalSpy progress(&view, &WebView::loadProgress);
    QSignalSpy loading(&view, &WebView::loadFinished);
    QSignalSpy urls(&view, &WebView::urlChanged);

    // The first page is wired from the start: its actions exist before any newPage().
    QVERIFY(view.pageAction(QWebEnginePage::Back));
    QVERIFY(view.pageAction(QWebEnginePage::Forward));
    QVERIFY(view.pageAction(QWebEnginePage::Reload));
    QVERIFY(view.pageAction(QWebEnginePage::Stop));
    QVERIFY(!view.pageAction(QWebEnginePage::Copy));
    QVERIFY(!view.pageAction(QWebEnginePage::SelectAll));

    const QUrl url = m_server.url("/a");
    QVERIFY(loadAndWait(view, url));
    QCOMPARE(urls.constFirst().at(0).toUrl(), url);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.constLast().at(0).toInt(), 100);
    // loadFinished carries the loading flag: up when the load begins, down when it ends.
    QVERIFY(loading.size() >= 2);
    QCOMPARE(loading.constFirst().at(0).toBool(), true);
    QCOMPARE(loading.constLast().at(0).toBool(), false);
    QCOMPARE(currentPage(view)->property("title").toString(), QStringLiteral("A"));
}

void TestWebView::actionsDriveTheCurrentPage()
{
    WebView view;
    const QUrl a = m_server.url("/a");
    const QUrl b = m_server.url("/b");
    QVERIFY(loadAndWait(view, a));
    QVERIFY(loadAndWait(view, b));

    QSignalSpy urls(&view, &WebView::urlChanged);
    // History holds a then b, so Back returns to a.
    view.pageAction(QWebEnginePage::Back)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!urls.isEmpty() && urls.constLast().at(0).toUrl() == a, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(currentPage(view)->property("loading").toBool(), false, 20000);

    view.pageAction(QWebEnginePage::Forward)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(urls.constLast().at(0).toUrl() == b, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(currentPage(view)->property("loading").toBool(), false, 20000);

    // A reload must go back to the server, and exactly once, so the request count for /b rises by
    // one.
    const int before = m_server.requestCount("/b");
    QSignalSpy loading(&view, &WebView::loadFinished);
    view.pageAction(QWebEnginePage::Reload)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(loading.size() >= 2 && !loading.constLast().at(0).toBool(), 20000);
    QCOMPARE(m_server.requestCount("/b"), before + 1);

    // Stop on a page at rest changes nothing.
    view.pageAction(QWebEnginePage::Stop)->trigger();
    // Both the action and the direct stop() call run on an idle page.
    view.stop();
    QCOMPARE(currentPage(view)->property("url").toUrl(), b);
}

void TestWebView::newPageReplacesPageAndActions()
{
    WebView view;
    QVERIFY(loadAndWait(view, m_server.url("/a")));
    QPointer<QObject> oldPage = currentPage(view);
    QPointer<QAction> oldBack = view.pageAction(QWebEnginePage::Back);
    QVERIFY(oldBack);

    QSignalSpy newPages(&view, &WebView::signalNewPage);
    // newPage emits signalNewPage once and deletes the old page and its actions; QTRY waits
    // because the deletion may be deferred.
    view.newPage();
    QCOMPARE(newPages.size(), 1);
    QTRY_VERIFY(!oldPage);
    QVERIFY(!oldBack);

    QAction *back = view.pageAction(QWebEnginePage::Back);
    QVERIFY(back);
    // Page actions are children of the page object, which is why they die with it.
    QCOMPARE(back->parent(), currentPage(view));

    // The new page starts without history and relays its own signals.
    const QUrl a = m_server.url("/a");
    const QUrl b = m_server.url("/b");
    QVERIFY(loadAndWait(view, a));
    QVERIFY(loadAndWait(view, b));
    QSignalSpy urls(&view, &WebView::urlChanged);
    // The new page's history holds only a then b, so Back lands on a.
    back->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!urls.isEmpty() && urls.constLast().at(0).toUrl() == a, 20000);
}

void TestWebView::closePageBlanksThePage()
{
    WebView view;
    QVERIFY(loadAndWait(view, m_server.url("/a")));
    view.newPage();
    QVERIFY(loadAndWait(view, m_server.url("/b")));

    QSignalSpy progress(&view, &WebView::loadProgress);
    QSignalSpy urls(&view, &WebView::urlChanged);
    // closePage keeps the current page object and loads about:blank into it, with progress ending
    // at 100.
    view.closePage();
    const QUrl blank(QStringLiteral("about:blank"));
    QTRY_VERIFY_WITH_TIMEOUT(!urls.isEmpty() && urls.constLast().at(0).toUrl() == blank, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !progress.isEmpty() && progress.constLast().at(0).toInt() == 100, 20000);
    QCOMPARE(currentPage(view)->property("url").toUrl(), blank);
}

void TestWebView::popupWithoutTapIsBlocked()
{
    // The script calls window.open 50 ms after load with no user gesture, then reports whether it
    // got a window back.
    m_server.route("/popup-script",
        HttpResponse::html(page("Script",
            "<script>setTimeout(function () {"
            "  var w = window.open('/popup-target');"
            "  fetch('/report?opened=' + (w ? 'window' : 'none'));"
            "}, 50);</script>")));
    WebView view;
    QVERIFY(showAndActivate(view));
    QObject *firstPage = currentPage(view);
    const QUrl url = m_server.url("/popup-script");
    QVERIFY(loadAndWait(view, url));

    QVERIFY(waitForReport("opened="));
    QTRY_VERIFY(messages().contains(QStringLiteral("Warning: Blocked a popup window.")));
    // Leaves 300 ms after the report for a late popup request to show up before asserting that the
    // target was never fetched.
    QTest::qWait(300);
    QCOMPARE(m_server.requestCount("/popup-target"), 0);
    QCOMPARE(currentPage(view), firstPage);
    QCOMPARE(currentPage(view)->property("url").toUrl(), url);
}

void TestWebView::tappedPopupOpensInTheSamePage()
{
    m_server.route("/popup-link",
        HttpResponse::html(fullPage("Link",
            "<a href=\"/popup-target\" target=\"_blank\" "
            "style=\"display:block;width:100%;height:100%\">open</a>")));
    WebView view;
    QVERIFY(showAndActivate(view));
    QObject *firstPage = currentPage(view);
    QVERIFY(loadAndWait(view, m_server.url("/popup-link")));

    QSignalSpy urls(&view, &WebView::urlChanged);
    // The centre of the 800x600 view hits the full-page link.
    tap(view, QPointF(400, 300));
    const QUrl target = m_server.url("/popup-target");
    // The new window's content replaces the current page, and the popup is not opened in a second
    // page object.
    QTRY_VERIFY_WITH_TIMEOUT(currentPage(view)->property("url").toUrl() == target, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/popup-target"), 1, 20000);
    QVERIFY(!messages().contains(QStringLiteral("Warning: Blocked a popup window.")));
    // Still the one page the scene started with, now showing the new window's content.
    QCOMPARE(currentPage(view), firstPage);
    QTRY_COMPARE_WITH_TIMEOUT(
        currentPage(view)->property("title").toString(), QStringLiteral("Target"), 20000);
    QVERIFY(!urls.isEmpty());
}

void TestWebView::tapsReachThePageAndAreTracked()
{
    m_server.route("/tap",
        HttpResponse::html(fullPage("Tap", "")
            + "<script>document.getElementById('all').onclick = function () {"
              "  fetch('/report?tapped');"
              "};</script>"));
    WebView view;
    QVERIFY(showAndActivate(view));
    QVERIFY(loadAndWait(view, m_server.url("/tap")));
    QQuickItem *root = quickWidget(view)->rootObject();

    // A drag down, then back up: the tracker follows it while the page keeps its input.
    QQuickWidget *widget = quickWidget(view);
    moveMouse(view, QPoint(400, 200), Qt::NoButton);
    // Press at y = 200 starts a gesture with both touchY and touchReference at 200.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(400, 200));
    QVERIFY(root->property("touchGesture").toBool());
    QCOMPARE(root->property("touchY").toReal(), 200.0);
    QCOMPARE(root->property("touchReference").toReal(), 200.0);
    QTest::qWait(20);
    moveMouse(view, QPoint(400, 260), Qt::LeftButton);
    QCOMPARE(root->property("touchY").toReal(), 260.0);
    // Moving down from 200 to 260 gives a positive vertical velocity.
    QVERIFY(root->property("velocityY").toInt() > 0);
    QTest::qWait(20);
    // Moving back up to 240 is a reversal, which resets the reference to 240 and the velocity to
    // 0.
    moveMouse(view, QPoint(400, 240), Qt::LeftButton);
    // The reversal restarts the gesture's reference at the turning point.
    QCOMPARE(root->property("touchReference").toReal(), 240.0);
    QCOMPARE(root->property("velocityY").toInt(), 0);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(400, 240));
    QVERIFY(!root->property("touchGesture").toBool());

    // After the drag the page must still take clicks, shown by its tap report.
    tap(view, QPointF(300, 300));
    QVERIFY(waitForReport("tapped"));

    // The same with a finger on a touch screen, through the platform's input path.
    const int taps = reports().count("tapped");
    // Registers a test touch device, so the press and release go through Qt's touch path rather
    // than the mouse path.
    QTouchDevice *screen = QTest::createTouchDevice();
    QTest::touchEvent(widget, screen).press(0, QPoint(300, 400), widget);
    QTRY_VERIFY(root->property("touchGesture").toBool());
    QCOMPARE(root->property("touchY").toReal(), 400.0);
    QTest::touchEvent(widget, screen).release(0, QPoint(300, 400), widget);
    QTRY_VERIFY(!root->property("touchGesture").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(reports().count("tapped") > taps, 20000);
}

void TestWebView::permissionRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("refused");

    // Each row's script reports "feature=outcome", and the second column is the exact report
    // expected on refusal.
    QTest::newRow("camera") << QByteArray("navigator.mediaDevices.getUserMedia({video: true})"
                                          "  .then(function () { report('camera=granted'); })"
                                          "  .catch(function (e) { report('camera=' + e.name); });")
                            << QByteArray("camera=NotAllowedError");
    QTest::newRow("microphone") << QByteArray(
        "navigator.mediaDevices.getUserMedia({audio: true})"
        "  .then(function () { report('microphone=granted'); })"
        "  .catch(function (e) { report('microphone=' + e.name); });")
                                << QByteArray("microphone=NotAllowedError");
    // Code 1 is PERMISSION_DENIED; a granted request would fail later with another code.
    QTest::newRow("location") << QByteArray("navigator.geolocation.getCurrentPosition("
                                            "  function () { report('location=granted'); },"
                                            "  function (e) { report('location=' + e.code); });")
                              << QByteArray("location=1");
    QTest::newRow("notifications")
        << QByteArray("Notification.requestPermission().then(function (r) {"
                      "  report('notifications=' + r); });")
        << QByteArray("notifications=denied");
}

void TestWebView::permissionRequestsAreRefused()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, refused);

    // One route per data row, e.g. "/permission-camera", so reports from different rows never
    // share a URL.
    const QByteArray path = "/permission-" + QByteArray(QTest::currentDataTag());
    m_server.route(QString::fromLatin1(path),
        HttpResponse::html(page("Permission",
            "<script>function report(what) { fetch('/report?' + what); }" + script + "</script>")));
    WebView view;
    QVERIFY(showAndActivate(view));
    QVERIFY(loadAndWait(view, m_server.url(QString::fromLatin1(path))));

    // Takes the prefix up to and including '=': "camera=NotAllowedError" has '=' at index 6, and
    // left(7) gives "camera=".
    const QByteArray feature = refused.left(refused.indexOf('=') + 1);
    QVERIFY(waitForReport(feature));
    // Once that feature has reported, the refusal report must be present; on failure the message
    // lists every report.
    QVERIFY2(reports().contains(refused), reports().join(' ').constData());
}

void TestWebView::fullScreenIsRefused()
{
    m_server.route("/fullscreen",
        HttpResponse::html(fullPage("Full screen", "")
            + "<script>function report(what) { fetch('/report?' + what); }"
              "document.getElementById('all').onclick = function () {"
              "  var before = window.innerWidth + 'x' + window.innerHeight;"
              "  document.documentElement.requestFullscreen()"
              "    .then(function () { report('fullscreen=granted'); })"
              "    .catch(function () {"
              "      report('fullscreen=refused&size=' + before + '&now='"
              "             + window.innerWidth + 'x' + window.innerHeight"
              "             + '&element=' + (document.fullscreenElement ? 1 : 0));"
              "    });"
              "};</script>"));
    WebView view;
    QVERIFY(showAndActivate(view));
    QVERIFY(loadAndWait(view, m_server.url("/fullscreen")));
    const QSize before = view.size();

    tap(view, QPointF(400, 300));
    QVERIFY(waitForReport("fullscreen="));
    const QByteArray report = reports().constLast();
    QVERIFY2(report.startsWith("fullscreen=refused"), report.constData());
    QVERIFY2(report.endsWith("&element=0"), report.constData());
    const QList<QByteArray> fields = report.split('&');
    // The report reads fullscreen=refused&size=WxH&now=WxH&element=0; mid(5) drops "size=" and
    // mid(4) drops "now=", so the page's viewport size must be unchanged.
    QCOMPARE(fields.value(1).mid(5), fields.value(2).mid(4));
    QCOMPARE(view.size(), before);
}

void TestWebView::basicAuthenticationDialog_data()
{
    QTest::addColumn<bool>("pressOk");
    QTest::newRow("OK sends the typed credentials") << true;
    QTest::newRow("close button refuses") << false;
}

void TestWebView::basicAuthenticationDialog()
{
    QFETCH(bool, pressOk);

    // The header the server accepts is the Base64 of the UTF-8 bytes of "robot:s3cret ключ", which
    // includes a space and non-Latin letters.
    const QByteArray expected = "Basic " + QByteArray("robot:s3cret ключ").toBase64();
    // Answered in the server's thread.
    m_server.setHandler([expected](const HttpRequest &request) {
        if (request.path() != QLatin1String("/secret"))
            return HttpResponse::notFound();
        if (request.header("Authorization") == expected)
            return HttpResponse::html(page("Inside"));
        HttpResponse refusal = HttpResponse::error(401, page("Refused"));
        // The realm contains markup, which the dialog must show as literal text.
        refusal.setHeader("WWW-Authenticate", "Basic realm=\"Service <b>area</b>\"");
        return refusal;
    });

    WebView view;
    QVERIFY(showAndActivate(view, QSize(1280, 800)));
    // The request count before loading lets the checks below look only at this test's requests.
    const int before = m_server.requests().size();
    view.load(m_server.url("/secret"));

    QQuickItem *dialog = sceneItem(view, "authDialog");
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 20000);
    QCOMPARE(sceneItem(view, "authLabel")->property("text").toString(),
        QStringLiteral("Enter username and password for \"Service <b>area</b>\""));
    QCOMPARE(sceneItem(view, "authLabel")->property("textFormat").toInt(), 0); // plain text
    // The dialog's own button, not the stock control of the same name.
    QVERIFY(sceneItem(view, "okButton")->property("bgColor").isValid());

    if (pressOk) {
        // Typed as a user types them, into the fields the dialog offers.
        QQuickItem *login = sceneItem(view, "loginField");
        QQuickItem *password = sceneItem(view, "passwordField");
        tapItem(view, login);
        QTRY_VERIFY(login->hasActiveFocus());
        typeText(view, QStringLiteral("robot"));
        tapItem(view, password);
        QTRY_VERIFY(password->hasActiveFocus());
        typeText(view, QStringLiteral("s3cret ключ"));
        QCOMPARE(login->property("text").toString(), QStringLiteral("robot"));
        // The password field masks each of the 11 typed characters ("s3cret" 6, the space 1, the
        // Cyrillic word 4) with one symbol.
        QCOMPARE(password->property("displayText").toString(), QStringLiteral("✱✱✱✱✱✱✱✱✱✱✱"));
        tapItem(view, sceneItem(view, "okButton"));
    } else {
        tapItem(view, sceneItem(view, "btn_close"));
    }
    QTRY_VERIFY(!dialog->isVisible());

    const QString title = pressOk ? QStringLiteral("Inside") : QStringLiteral("Refused");
    QTRY_COMPARE_WITH_TIMEOUT(currentPage(view)->property("title").toString(), title, 20000);
    // The first request goes without credentials; only OK sends a second one, with them.
    QList<HttpRequest> requests = m_server.requests().mid(before);
    // Drops every request other than /secret, such as favicon fetches, before counting.
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                       [](const HttpRequest &r) { return r.path() != QLatin1String("/secret"); }),
        requests.end());
    // The first /secret request goes without credentials; only OK sends a second one, carrying
    // them.
    QCOMPARE(requests.size(), pressOk ? 2 : 1);
    QVERIFY(requests.constFirst().header("Authorization").isEmpty());
    if (pressOk)
        QCOMPARE(requests.constLast().header("Authorization"), expected);
}

void TestWebView::selfSignedCertificateIsRejected()
{
    QSslCertificate certificate;
    QSslKey key;
    // The certificate and key are written into the temporary folder.
    QVERIFY(velkaron::test::makeSelfSignedCertificate(m_folder.path(), &certificate, &key));
    LocalHttpServer secure;
    // A separate TLS server, destroyed at the end of this test, so the shared plain server is left
    // untouched.
    secure.useTls(certificate, key);
    QVERIFY(secure.listen());
    secure.route("/private", HttpResponse::html(page("Private")));

    WebView view;
    QVERIFY(showAndActivate(view));
    QSignalSpy loading(&view, &WebView::loadFinished);
    view.load(secure.url("/private"));
    QTRY_VERIFY_WITH_TIMEOUT(loading.size() >= 2 && !loading.constLast().at(0).toBool(), 20000);
    // The browser drops the connection during the handshake, so the server parses no HTTP request;
    // the 200 ms wait gives a late request time to appear.
    QTRY_VERIFY_WITH_TIMEOUT(secure.abandonedConnections() > 0, 20000);
    QTest::qWait(200);
    QCOMPARE(secure.requests().size(), 0);
    QVERIFY(currentPage(view)->property("title").toString() != QStringLiteral("Private"));
}

void TestWebView::pageCloseRequestBlanksThePage()
{
    m_server.route("/closer",
        HttpResponse::html(page("Closer",
            "<script>setTimeout(function () {"
            "  window.close(); }, 50);</script>")));
    // A script may close the window only while its history holds just the one entry.
    WebView view;
    // The view is never shown here; the close request must blank the same page object rather than
    // replace it.
    QObject *firstPage = currentPage(view);
    QSignalSpy urls(&view, &WebView::urlChanged);
    view.load(m_server.url("/closer"));
    const QUrl blank(QStringLiteral("about:blank"));
    QTRY_VERIFY_WITH_TIMEOUT(!urls.isEmpty() && urls.constLast().at(0).toUrl() == blank, 20000);
    QCOMPARE(currentPage(view), firstPage);
    // The close path must not throw a script TypeError into the captured log.
    for (const QString &message : messages())
        QVERIFY2(!message.contains(QLatin1String("TypeError")), qPrintable(message));
}

void TestWebView::crashedRendererIsReloaded()
{
    WebView view;
    QVERIFY(showAndActivate(view));
    QVERIFY(loadAndWait(view, m_server.url("/a")));
    const int before = m_server.requestCount("/a");

    // A debug address the engine serves by crashing the page's render process.
    currentPage(view)->setProperty("url", QUrl(QStringLiteral("chrome://crash")));
    const auto exitLogged = [this] {
        const QStringList lines = messages();
        return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("Render process exited with code "));
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(exitLogged(), 20000);
    // After the exit is logged, the view reloads the last page, so /a is requested again.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount("/a") > before, 20000);
}

void TestWebView::missingWebBrowserModuleLeavesAnEmptyView()
{
    // Runs the withoutWebBrowserModule entry above in its own process, so its missing module
    // cannot affect this process's engine.
    const velkaron::test::ChildResult result
        = velkaron::test::runChild(QStringLiteral("withoutWebBrowserModule"));
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    // The scene's load error has to name the missing WebBrowser module on stderr, and the view
    // logs that it has no page to load.
    QVERIFY2(result.standardError.contains("Browser scene:")
            && result.standardError.contains("WebBrowser"),
        result.standardError.constData());
    QVERIFY(result.standardError.contains("WebView: no page to load"));
}

void TestWebView::dialogDefaultContent_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("finishedText");
    QTest::addColumn<int>("code");

    // The yes and no buttons are found by their text and close with codes 1 and 0; the close
    // button, found by objectName, gives code 2 and "question:reject".
    QTest::newRow("yes") << QStringLiteral("Да") << QStringLiteral("Да") << 1;
    QTest::newRow("no") << QStringLiteral("Нет") << QStringLiteral("Нет") << 0;
    QTest::newRow("close") << QStringLiteral("btn_close") << QStringLiteral("question:reject") << 2;
}

// The scene's dialog on its own, with the yes/no content it has when given no content item.
void TestWebView::dialogDefaultContent()
{
    QFETCH(QString, button);
    QFETCH(QString, finishedText);
    QFETCH(int, code);

    QFile scene(m_folder.filePath(QStringLiteral("dialogscene.qml")));
    QVERIFY(scene.open(QIODevice::WriteOnly));
    // The scene imports the Dialog type from qrc:/qml, so the test binary has to carry those QML
    // resources.
    scene.write("import QtQuick 2.9\n"
                "import \"qrc:/qml\"\n"
                "Item {\n"
                "  Rectangle { anchors.fill: parent; color: \"steelblue\" }\n"
                "  Dialog { objectName: \"dialog\"; title: \"Continue?\" }\n"
                "}\n");
    scene.close();

    QQuickWidget widget;
    widget.setResizeMode(QQuickWidget::SizeRootObjectToView);
    widget.setSource(QUrl::fromLocalFile(scene.fileName()));
    QVERIFY2(widget.errors().isEmpty(), qPrintable(widget.errors().value(0).toString()));
    widget.resize(1280, 765);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QQuickItem *dialog = widget.rootObject()->findChild<QQuickItem *>(QStringLiteral("dialog"));
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    // String-based SIGNAL macros connect to signals declared in QML, which have no C++ member
    // pointers.
    QSignalSpy finished(dialog, SIGNAL(finished(QString)));
    QSignalSpy closed(dialog, SIGNAL(closed(int)));
    dialog->setVisible(true);

    QQuickItem *target = nullptr;
    // An item matches by objectName or by its text property; when several match, the last one
    // found is used.
    for (QQuickItem *item : dialog->findChildren<QQuickItem *>()) {
        if (item->objectName() == button || item->property("text").toString() == button)
            target = item;
    }
    QVERIFY(target);
    // Waits until layout has given the button a size, so its centre maps to a real point in the
    // scene.
    QTRY_VERIFY(target->isVisible() && target->width() > 0);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&widget, Qt::LeftButton, {}, centre.toPoint());

    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.constFirst().at(0).toInt(), code);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).toString(), finishedText);
    QVERIFY(!dialog->isVisible());
}

// The main function registers the WebBrowser module before the tests run, which the child-process
// test deliberately leaves out.
VELKARON_WEBENGINE_TEST_MAIN(TestWebView, velkaron::platform::registerWebBrowserModule)

#include "tst_webview.moc"
