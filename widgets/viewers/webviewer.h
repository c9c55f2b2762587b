#pragma once

#include "promoviewerbase.h"

class QTimer;
class WebView;

/*
 * Shows a web page, or any URL that is not a local file or a resource. When the content has
 * a known duration (a video of the video site, or a media file named relative to the media
 * folders) the viewer ends by itself after that time.
 *
 * Constructing one switches the process's network proxy choice to the system's settings
 * (QNetworkProxyFactory::setUseSystemConfiguration(true)), for every later connection of
 * the process.
 */
class VELKARONWIDGETS_EXPORT WebViewer : public PromoViewerBase
{
    Q_OBJECT

public:
    explicit WebViewer(QWidget *parent = nullptr);
    ~WebViewer() override;

    // Looks the content's duration up first (velkaron::getDuration): this may take up to
    // a few seconds and runs a local event loop meanwhile. A viewer deleted in that loop is
    // left alone when the lookup returns.
    void setContentUrl(const QUrl &url) override;
    // FinishesItself when the content has a positive duration.
    int flags() const override;
    void start() override;
    void stop() override;

private:
    WebView *m_webView;
    QTimer *m_endTimer;
    // Seconds; -1 until a content is given.
    double m_duration = -1;
};
