/*
 * Hosts the browser scene in a QQuickWidget and drives the page that the scene's currentWebView
 * property names. Each time that property changes, _pageChanged moves the relayed signals and the
 * Back/Forward/Reload/Stop actions from the old page to the new one. Commands go by method name
 * either to the scene root (newPage, clear) or to the current page (stop, actions).
 */
#include "webview.h"

#include <QAction>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>

// Q_INIT_RESOURCE declares an extern function, so it must be used outside any namespace.
static void initBrowserSceneResources()
{
    Q_INIT_RESOURCE(browserscene);
}

WebView::WebView(QWidget *parent)
    : QWidget(parent)
    , m_quickWidget(new QQuickWidget(this))
{
    initBrowserSceneResources();

    m_quickWidget->setAttribute(Qt::WA_AlwaysStackOnTop);
    m_quickWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_quickWidget->setClearColor(Qt::transparent);
    m_quickWidget->setSource(QUrl(QStringLiteral("qrc:/qml/BrowserWindow.qml")));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_quickWidget, 0, 0, 1, 1);

    QQuickItem *root = m_quickWidget->rootObject();
    // Without a root the property stays invalid, so currentPage() returns null and every later
    // call only warns or does nothing.
    if (!root) {
        for (const QQmlError &error : m_quickWidget->errors())
            qWarning() << "Browser scene:" << error.toString();
        return;
    }
    m_currentPage = QQmlProperty(root, QStringLiteral("currentWebView"));
    m_currentPage.connectNotifySignal(this, SLOT(_pageChanged()));

    // The scene made its first page while it was being loaded, before the notification
    // above was connected; it is wired like every later page.
    _pageChanged();
}

WebView::~WebView() = default;

QObject *WebView::currentPage() const
{
    // Null when the scene has no current page or the property was never bound.
    return m_currentPage.read().value<QObject *>();
}

void WebView::load(const QUrl &url)
{
    QObject *page = currentPage();
    if (!page) {
        qWarning() << "WebView: no page to load" << url.toDisplayString();
        return;
    }
    m_quickWidget->setFocus(Qt::MouseFocusReason);
    page->setProperty("url", url);
}

void WebView::newPage()
{
    invokeOnRoot("newPage");
}

void WebView::clear()
{
    invokeOnRoot("clear");
}

void WebView::closePage()
{
    // Closing keeps the page object and only blanks it; no new page is made.
    clear();
}

void WebView::stop()
{
    invokeOnPage("stop");
}

QAction *WebView::pageAction(QWebEnginePage::WebAction action) const
{
    return m_actions.value(action, nullptr);
}

void WebView::invokeOnRoot(const char *function)
{
    if (QQuickItem *root = m_quickWidget->rootObject())
        QMetaObject::invokeMethod(root, function);
}

void WebView::invokeOnPage(const char *method)
{
    if (QObject *page = currentPage())
        QMetaObject::invokeMethod(page, method);
}

QAction *WebView::makeAction(QObject *page, const char *method)
{
    // The action is owned by the page, so it is destroyed with that page rather than by this
    // widget.
    auto *action = new QAction(page);
    connect(action, &QAction::triggered, this, [this, method] {
        m_quickWidget->setFocus(Qt::MouseFocusReason);
        invokeOnPage(method);
    });
    return action;
}

void WebView::_pageChanged()
{
    QObject *page = currentPage();
    // This also stops the constructor's own call and repeated notifications from connecting the
    // same page twice.
    if (page == m_wiredPage)
        return;
    // The page that was current relays nothing more, and its actions end their turn with it.
    if (m_wiredPage)
        disconnect(m_wiredPage, nullptr, this, nullptr);
    // Only the map is emptied, because the old actions belong to the old page. m_wiredPage is a
    // QPointer, so a page that is already destroyed reads as null above and needs no disconnect.
    m_actions.clear();
    m_wiredPage = page;
    if (!page)
        return;

    // The page is only a QObject here, so its signals and slots are connected by name.
    connect(page, SIGNAL(loadProgressChanged()), this, SLOT(_loadProgressChanged()));
    connect(
        page, SIGNAL(loadingChanged(QQuickWebEngineLoadRequest *)), this, SLOT(_loadingChanged()));
    connect(page, SIGNAL(urlChanged()), this, SLOT(_urlChanged()));

    m_actions.insert(QWebEnginePage::Forward, makeAction(page, "goForward"));
    m_actions.insert(QWebEnginePage::Back, makeAction(page, "goBack"));
    m_actions.insert(QWebEnginePage::Reload, makeAction(page, "reload"));
    m_actions.insert(QWebEnginePage::Stop, makeAction(page, "stop"));

    emit signalNewPage();
}

void WebView::_loadProgressChanged()
{
    if (QObject *page = currentPage())
        emit loadProgress(page->property("loadProgress").toInt());
}

void WebView::_loadingChanged()
{
    if (QObject *page = currentPage())
        emit loadFinished(page->property("loading").toBool());
}

void WebView::_urlChanged()
{
    if (QObject *page = currentPage())
        emit urlChanged(page->property("url").toUrl());
}
