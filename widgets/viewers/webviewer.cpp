/*
 * Shows a URL in the embedded web view and, when the content's duration is known, ends it with a
 * single-shot timer whose timeout is finished(). setContentUrl looks the duration up before it
 * stores the URL, so flags() and start() depend on it having been called first.
 */
#include "webviewer.h"

#include "mediaduration.h"
#include "webview.h"

#include <QNetworkProxyFactory>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

WebViewer::WebViewer(QWidget *parent)
    : PromoViewerBase(parent)
    , m_webView(new WebView(this))
    , m_endTimer(new QTimer(this))
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_endTimer->setSingleShot(true);
    connect(m_endTimer, &QTimer::timeout, this, &WebViewer::finished);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView, 0, Qt::AlignCenter);
}

WebViewer::~WebViewer()
{
    stop();
}

void WebViewer::setContentUrl(const QUrl &url)
{
    const QPointer<WebViewer> alive(this);
    const double duration = velkaron::getDuration(url);
    if (!alive)
        return;
    m_duration = duration;
    PromoViewerBase::setContentUrl(url);
}

int WebViewer::flags() const
{
    return m_duration > 0 ? FinishesItself : 0;
}

void WebViewer::start()
{
    m_webView->setFixedSize(size());
    m_webView->load(contentUrl());
    if (m_duration > 0) {
        // A timer counts in int milliseconds; longer contents end at its limit.
        const double milliseconds = std::trunc(m_duration * 1000);
        // For example, 2.5 seconds gives 2500 ms, while 3,000,000 seconds gives 3e9 ms and is cut
        // to INT_MAX.
        m_endTimer->start(milliseconds >= INT_MAX ? INT_MAX : int(milliseconds));
    }
}

void WebViewer::stop()
{
    m_endTimer->stop();
    m_webView->stop();
    // Blanking the page after stopping it means a stopped viewer shows nothing and keeps no page
    // loading.
    m_webView->clear();
}
