#include "preview.h"
#include "preview_p.h"

#include "contentpath.h"
#include "drawwidget.h"
#include "errorviewer.h"
#include "fileviewer.h"
#include "toolkitstylesheet.h"
#include "webviewer.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

int timerInterval(quint64 milliseconds)
{
    return milliseconds > quint64(INT_MAX) ? INT_MAX : int(milliseconds);
}

} // namespace

PromoViewerBase *PreviewPrivate::createViewer() const
{
    QWidget *parent = contentFrame;
    // Anything that is not a local file or a resource is for the browser, whatever it names;
    // so is a URL without a scheme.
    if (!contentUrl.isLocalFile() && contentUrl.scheme() != QLatin1String("qrc"))
        return new WebViewer(parent);

    const QString path = velkaron::contentPath(contentUrl);
    if (!QFileInfo::exists(path))
        return new ErrorViewer(parent);
    if (PromoViewerBase *viewer = velkaron::createFileViewer(path, parent))
        return viewer;
    return new ErrorViewer(parent);
}

void PreviewPrivate::startViewer()
{
    Q_Q(Preview);
    const QPointer<Preview> alive(q);
    const quint64 hides = hideCount;
    const QPointer<PromoViewerBase> viewer = createViewer();
    // May wait for the content's duration in a local event loop, in which the dialog can be
    // hidden or deleted; a viewer made for a show that is over is never started.
    viewer->setContentUrl(contentUrl);
    if (!alive || !viewer)
        return;
    if (hides != hideCount || !q->isVisible()) {
        viewer->deleteLater();
        return;
    }
    viewer->setVolume(qint8(qBound(0, volume, 100)));
    viewer->setFixedSize(q->contentSize() - QSize(4, 4));
    contentLayout->addWidget(viewer, 0, Qt::AlignCenter);

    if (autohideEnabled) {
        if (viewer->flags() & PromoViewerBase::FinishesItself)
            QObject::connect(viewer, &PromoViewerBase::finished, q, &QDialog::accept);
        else
            autohideTimer->start(timerInterval(autohideTimeout));
    }
    viewer->start();
}

Preview::Preview(QWidget *parent)
    : Preview(*new PreviewPrivate, parent)
{ }

Preview::Preview(PreviewPrivate &dd, QWidget *parent)
    : QDialog(parent)
    , d_ptr(&dd)
{
    Q_D(Preview);
    d->q_ptr = this;

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    velkaron::applyToolkitStyleSheet(this);

    d->closeButton = new QPushButton(this);
    d->closeButton->setObjectName(QStringLiteral("btn_close"));
    connect(d->closeButton, &QPushButton::clicked, this, &QDialog::accept);

    d->titleLabel = new QLabel(this);
    d->contentFrame = new QFrame(this);
    d->contentFrame->setObjectName(QStringLiteral("player"));
    d->contentLayout = new QVBoxLayout(d->contentFrame);
    d->contentLayout->setContentsMargins(0, 0, 0, 0);

    d->autohideTimer = new QTimer(this);
    d->autohideTimer->setSingleShot(true);
    connect(d->autohideTimer, &QTimer::timeout, this, &QDialog::accept);

    auto *card = new QVBoxLayout;
    card->setContentsMargins(30, 30, 30, 30);
    card->setSpacing(10);
    card->addWidget(d->titleLabel, 0, Qt::AlignLeft);
    card->addWidget(d->contentFrame, 1);

    // One cell for both: the close button floats over the card's top right corner.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->closeButton, 0, 0, 1, 1, Qt::AlignRight | Qt::AlignTop);
    layout->addLayout(card, 0, 0, 1, 1);
}

Preview::~Preview() = default;

QSize Preview::contentSize() const
{
    Q_D(const Preview);
    return d->contentFrame->size();
}

void Preview::setContentSize(int width, int height)
{
    Q_D(Preview);
    d->contentFrame->setFixedSize(width, height);
}

void Preview::setContentSize(const QSize &size)
{
    setContentSize(size.width(), size.height());
}

QString Preview::title() const
{
    Q_D(const Preview);
    return d->titleLabel->text();
}

void Preview::setTitle(const QString &title)
{
    Q_D(Preview);
    d->titleLabel->setText(title);
}

int Preview::volume() const
{
    Q_D(const Preview);
    return d->volume;
}

void Preview::setVolume(int volume)
{
    Q_D(Preview);
    d->volume = volume;
}

QUrl Preview::contentUrl() const
{
    Q_D(const Preview);
    return d->contentUrl;
}

void Preview::setContentUrl(const QUrl &url)
{
    Q_D(Preview);
    d->contentUrl = url;
}

bool Preview::isAutohideEnabled() const
{
    Q_D(const Preview);
    return d->autohideEnabled;
}

void Preview::setAutohideEnabled(const bool &enabled)
{
    Q_D(Preview);
    d->autohideEnabled = enabled;
    if (!enabled)
        d->autohideTimer->stop();
}

quint64 Preview::autohideTimeout() const
{
    Q_D(const Preview);
    return d->autohideTimeout;
}

void Preview::setAutohideTimeout(const quint64 &timeout)
{
    Q_D(Preview);
    d->autohideTimeout = timeout;
    if (d->autohideEnabled && d->autohideTimer->isActive())
        d->autohideTimer->start(timerInterval(timeout));
}

void Preview::clear()
{
    Q_D(Preview);
    if (QLayoutItem *item = d->contentLayout->takeAt(0)) {
        if (auto *viewer = qobject_cast<PromoViewerBase *>(item->widget())) {
            // The viewer may be the one whose signal is closing the dialog: it stops now and
            // is deleted once that signal has returned.
            disconnect(viewer, nullptr, this, nullptr);
            viewer->stop();
            viewer->hide();
            viewer->deleteLater();
        }
        delete item;
    }
    d->autohideTimer->stop();
}

void Preview::paintEvent(QPaintEvent *event)
{
    velkaron::paintToolkitPanel(this);
    QDialog::paintEvent(event);
}

void Preview::setVisible(bool visible)
{
    const bool showing = visible && !isVisible();
    QDialog::setVisible(visible);
    // The viewer comes after Qt's own showing is over: making it may run a local event loop,
    // and a dialog deleted in there must not be touched by the code that showed it.
    if (showing && isVisible())
        d_func()->startViewer();
}

void Preview::showEvent(QShowEvent *event)
{
    Q_D(Preview);
    if (QWidget *parent = parentWidget())
        setLocale(parent->locale());
    move(velkaron::panelPlacementArea(this).center() - rect().center());
    d->closeButton->raise();
    QDialog::showEvent(event);
}

void Preview::hideEvent(QHideEvent *event)
{
    Q_D(Preview);
    ++d->hideCount;
    clear();
    QDialog::hideEvent(event);
}
