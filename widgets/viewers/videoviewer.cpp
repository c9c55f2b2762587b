#include "videoviewer.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares an extern function, so it must be used outside any namespace.
static void initVideoSceneResources()
{
    Q_INIT_RESOURCE(libvelkaronwidgets);
}

namespace {

// The video scene's "status" once the medium has played to its end (MediaPlayer.EndOfMedia).
constexpr int endOfMedia = 7;
constexpr int pollIntervalMs = 200;

} // namespace

VideoViewer::VideoViewer(QWidget *parent)
    : PromoViewerBase(parent)
    , m_quickWidget(new QQuickWidget(this))
    , m_pollTimer(new QTimer(this))
{
    initVideoSceneResources();
    m_quickWidget->setClearColor(Qt::black);
    m_quickWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_quickWidget->setSource(QUrl(QStringLiteral("qrc:/libvelkaronwidgets/video.qml")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_quickWidget, 0, Qt::AlignCenter);

    connect(m_pollTimer, &QTimer::timeout, this, &VideoViewer::poll);
}

VideoViewer::~VideoViewer()
{
    stop();
}

int VideoViewer::flags() const
{
    return FinishesItself;
}

void VideoViewer::start()
{
    m_quickWidget->setFixedSize(size());
    if (QQuickItem *video = m_quickWidget->rootObject()) {
        video->setProperty("source", contentUrl());
        video->setProperty("volume", volume() / 100.0);
        QMetaObject::invokeMethod(video, "play");
    }
    m_pollTimer->start(pollIntervalMs);
}

void VideoViewer::stop()
{
    m_pollTimer->stop();
    if (QQuickItem *video = m_quickWidget->rootObject())
        QMetaObject::invokeMethod(video, "stop");
}

void VideoViewer::poll()
{
    QQuickItem *video = m_quickWidget->rootObject();
    if (!video || video->property("status").toInt() != endOfMedia)
        return;
    // The end is reported once; the video stays at its end until stop().
    m_pollTimer->stop();
    emit finished();
}
