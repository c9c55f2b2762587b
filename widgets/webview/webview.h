#pragma once

#include "velkaronwidgets_export.h"

#include <QMap>
#include <QPointer>
#include <QQmlProperty>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

class QAction;
class QQuickWidget;

/*
 * The toolkit's embedded browser: a browser scene ("qrc:/qml/BrowserWindow.qml") in a
 * QQuickWidget that holds one web page at a time, each page with a profile of its own that
 * is forgotten with it. The scene refuses pop-ups the user did not ask for, certificate
 * errors, permission and full-screen requests, and asks for HTTP credentials with its own
 * dialog.
 *
 * The host registers the QML module "WebBrowser" 1.0 (its touch tracker) before the first
 * WebView is made, and prepares QtWebEngine for QML as Qt requires (Qt::AA_ShareOpenGLContexts
 * and QtWebEngine::initialize() before the application object).
 */
class VELKARONWIDGETS_EXPORT WebView : public QWidget
{
    Q_OBJECT

public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // Opens the URL in the current page.
    void load(const QUrl &url);
    // Replaces the current page by a fresh one; the old page and its actions are destroyed.
    void newPage();
    // Sends the current page to "about:blank".
    void clear();
    void closePage();

    // The current page's Back, Forward, Stop or Reload action; null for any other action.
    // Each action lives as long as its page.
    QAction *pageAction(QWebEnginePage::WebAction action) const;

public slots:
    void stop();

signals:
    void loadProgress(int progress);
    // Carries the page's loading flag: true when a load begins, false when it ends.
    void loadFinished(bool loading);
    void urlChanged(const QUrl &url);
    // A new page has become current and its signals are relayed.
    void signalNewPage();

private slots:
    void _pageChanged();
    void _loadProgressChanged();
    void _loadingChanged();
    void _urlChanged();

private:
    QObject *currentPage() const;
    void invokeOnRoot(const char *function);
    void invokeOnPage(const char *method);
    QAction *makeAction(QObject *page, const char *method);

    QQuickWidget *m_quickWidget;
    QQmlProperty m_currentPage;
    QMap<QWebEnginePage::WebAction, QAction *> m_actions;
    QPointer<QObject> m_wiredPage;
};
