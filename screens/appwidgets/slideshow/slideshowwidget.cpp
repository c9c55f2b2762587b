/*
 * Turns a JSON file into playlists keyed by type and plays one of them as a stack holding one
 * viewer page at a time. start() shows the splash and arms the single-shot slideTimer. Its
 * timeout, or the finished signal of a viewer that ends by itself, runs slotNextPromo(), which
 * reports SlideFinished and calls next(). next() removes the old page, advances the playlist, and
 * shows the item, falls back to the splash when the list is empty, or arms a short retry when the
 * item fails. The started flag gates these steps, so stop() also silences signals already on their
 * way.
 */
#include "slideshowwidget.h"
#include "slideshowwidget_p.h"

#include "screenstylesheet.h"

#include <qtvelkaron/locations.h>
#include <qtvelkaronwidgets/fileviewer.h>
#include <qtvelkaronwidgets/pictureviewer.h>

#include <QDebug>
#include <QDir>
#include <QException>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

const char splashPicture[] = "qrc:/libappframewidgets-v3/images/logo-full.png";

// An item's "time": whole seconds; anything else (2.5, text, missing) is 0.
qint64 wholeSeconds(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::trunc(seconds) != seconds)
        return 0;
    // The clamp keeps the cast and the later ×1000 in range, so 1e12 becomes 1e9 s. A negative
    // whole number passes but starts no timer later, so its slide stays until next().
    return qint64(qBound(-1e9, seconds, 1e9));
}

} // namespace

void SlideshowWidgetPrivate::readPlaylists()
{
    const QJsonValue slideshows = config.value(QLatin1String("slideshows"));
    // Once this key is present, the older keys are not read, even when it holds no usable list. A
    // value that is not an object reads as no lists.
    if (!slideshows.isUndefined() && !slideshows.isNull()) {
        const QJsonObject lists = slideshows.toObject();
        // keys() is sorted.
        for (const QString &name : lists.keys()) {
            const QJsonValue items = lists.value(name);
            if (!items.isArray()) {
                qDebug().noquote() << name << "not array in SlideshowWidget";
                continue;
            }
            bool isNumber = false;
            // Only base-10 integer names count. "1" and "01" both give type 1; the keys come
            // sorted, so "1" is inserted last and replaces "01".
            const int number = name.toInt(&isNumber, 10);
            if (!isNumber)
                continue;
            const auto listType = SlideshowWidget::SlideshowType(number);
            // Position 0, with next() incrementing first, is why a fresh list opens on its second
            // item; a one-item list wraps back to item 0.
            playlists.insert(listType, SlideshowArray {listType, 0, items.toArray()});
        }
        return;
    }

    // The older form.
    const QJsonValue promo = config.value(QLatin1String("promo"));
    if (promo.isArray())
        playlists.insert(SlideshowWidget::SlideshowPromo,
            SlideshowArray {SlideshowWidget::SlideshowPromo, 0, promo.toArray()});
    const QJsonValue print = config.value(QLatin1String("print"));
    if (print.isArray())
        playlists.insert(SlideshowWidget::SlideshowPrint,
            SlideshowArray {SlideshowWidget::SlideshowPrint, 0, print.toArray()});
}

void SlideshowWidgetPrivate::clearPages()
{
    Q_Q(SlideshowWidget);
    while (q->count() > 0) {
        QWidget *page = q->widget(0);
        q->removeWidget(page);
        // A late signal of the old viewer changes nothing.
        QObject::disconnect(page, nullptr, q, nullptr);
        if (auto *viewer = qobject_cast<PromoViewerBase *>(page))
            viewer->stop();
        page->hide();
        page->deleteLater();
    }
}

void SlideshowWidgetPrivate::addPage(PromoViewerBase *viewer)
{
    Q_Q(SlideshowWidget);
    viewer->setFixedSize(q->size());
    q->addWidget(viewer);
    q->setCurrentWidget(viewer);
    // repaint() paints at once rather than on the next event round.
    q->repaint();
}

void SlideshowWidgetPrivate::showSplash()
{
    Q_Q(SlideshowWidget);
    auto *splash = new PictureViewer(q);
    splash->setContentUrl(QUrl(QLatin1String(splashPicture)));
    addPage(splash);
    splash->start();
}

QString SlideshowWidgetPrivate::resolveFile(const QString &name)
{
    if (QFileInfo(name).isFile())
        return name;
    for (const Locations::VelkaronLocations folder : {Locations::Pictures, Locations::Movies}) {
        const QString path = Locations::path(folder) + QDir::separator() + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return name;
}

bool SlideshowWidgetPrivate::loadSlide(const QString &path, qint64 milliseconds)
{
    Q_Q(SlideshowWidget);
    if (!started)
        return false;
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    PromoViewerBase *viewer = velkaron::createFileViewer(file.absoluteFilePath(), q);
    if (!viewer)
        return false;

    viewer->setContentUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    // Out-of-range volumes are clamped, so 150 plays at 100 and -5 at 0.
    viewer->setVolume(qint8(qBound(0, volume, 100)));
    addPage(viewer);
    // A viewer that ends by itself advances on finished and ignores the item's time. Any other
    // viewer with no positive time stays until next(), stop() or start(). For example, a time of
    // 1e9 s gives 1e12 ms, capped at INT_MAX, about 24.8 days.
    if (viewer->flags() & PromoViewerBase::FinishesItself)
        QObject::connect(viewer, &PromoViewerBase::finished, q, &SlideshowWidget::slotNextPromo);
    else if (milliseconds > 0)
        slideTimer->start(int(qMin<qint64>(milliseconds, INT_MAX)));
    viewer->start();
    emit q->slideStateChanged(SlideshowWidget::SlideShown);
    return true;
}

SlideshowWidget::SlideshowWidget(QWidget *parent)
    : SlideshowWidget(*new SlideshowWidgetPrivate, parent)
{ }

SlideshowWidget::SlideshowWidget(SlideshowWidgetPrivate &dd, QWidget *parent)
    : QStackedWidget(parent)
    , d_ptr(&dd)
{
    Q_D(SlideshowWidget);
    d->q_ptr = this;
    // So that receivers in other threads and signal spies get the slide states.
    qRegisterMetaType<SlideshowWidget::SlideState>();
    d->configPath = Locations::path(Locations::Resources) + QStringLiteral("/slideshow.json");
    d->slideTimer = new QTimer(this);
    d->slideTimer->setSingleShot(true);
    // Every timed advance, including the end of the splash, goes through slotNextPromo().
    connect(d->slideTimer, &QTimer::timeout, this, &SlideshowWidget::slotNextPromo);
    velkaron::applyScreenStyleSheet(this);
}

SlideshowWidget::~SlideshowWidget() = default;

void SlideshowWidget::load()
{
    Q_D(SlideshowWidget);
    d->playlists.clear();
    QFile file(d->configPath);
    // An unreadable file leaves no playlists, so next() keeps showing the splash.
    if (!file.open(QIODevice::ReadOnly)) {
        d->config = QJsonObject();
        return;
    }
    // A file that does not parse reads as an empty object.
    d->config = QJsonDocument::fromJson(file.readAll()).object();
    d->readPlaylists();
}

void SlideshowWidget::setSlideshowType(const SlideshowType &type)
{
    Q_D(SlideshowWidget);
    d->type = type;
}

void SlideshowWidget::setVolume(const int &volume)
{
    Q_D(SlideshowWidget);
    d->volume = volume;
}

void SlideshowWidget::start()
{
    Q_D(SlideshowWidget);
    d->clearPages();
    d->showSplash();
    // started is set after the splash is armed; the timer fires only from the event loop, by which
    // time started is true.
    d->slideTimer->start(SlideshowWidgetPrivate::splashInterval);
    d->started = true;
}

void SlideshowWidget::stop()
{
    Q_D(SlideshowWidget);
    // Cleared first, so signals and timeouts already queued are ignored by slotNextPromo() and
    // next().
    d->started = false;
    d->clearPages();
    d->slideTimer->stop();
}

void SlideshowWidget::next()
{
    Q_D(SlideshowWidget);
    if (!d->started)
        return;
    const auto playlist = d->playlists.find(d->type);
    // A type with no playlist counts as empty.
    const int count = playlist == d->playlists.end() ? 0 : playlist->items.size();
    d->slideTimer->stop();
    d->clearPages();
    if (count == 0) {
        d->showSplash();
        d->slideTimer->start(SlideshowWidgetPrivate::splashInterval);
        return;
    }

    try {
        // The pre-increment wraps: with 3 items, position 2 becomes 3 and then 0.
        if (++playlist->position >= count)
            playlist->position = 0;
        const QJsonObject item = playlist->items.at(playlist->position).toObject();
        const QJsonValue name = item.value(QLatin1String("filename"));
        bool loaded = false;
        // An item that is not an object, or whose filename is not a string, counts as a failed
        // slide.
        if (name.isString()) {
            const QString path = SlideshowWidgetPrivate::resolveFile(name.toString());
            qDebug().noquote() << "Loading new promo" << path;
            loaded = d->loadSlide(path, wholeSeconds(item.value(QLatin1String("time"))) * 1000);
        }
        if (loaded) {
            qDebug() << "Promo loaded";
            return;
        }
        qDebug() << "Promo loading failed";
        // The retry is due before anyone hears of the failure: a receiver that stops the
        // show stops the retry too.
        d->slideTimer->start(SlideshowWidgetPrivate::retryInterval);
        emit slideStateChanged(SlideFailed);
    } catch (const QException &exception) {
        // Any QException thrown while loading falls back to the splash for a second, without a
        // SlideFailed.
        d->clearPages();
        d->showSplash();
        d->slideTimer->start(SlideshowWidgetPrivate::splashInterval);
        qWarning() << "Error in 'slotNextPromo'" << exception.what();
    }
}

void SlideshowWidget::slotNextPromo()
{
    Q_D(SlideshowWidget);
    // A timer or viewer signal that was already on its way when the show stopped.
    if (!d->started)
        return;
    // Each advance reports SlideFinished first, and next() then reports SlideShown or SlideFailed.
    // The end of the splash reports SlideFinished too.
    emit slideStateChanged(SlideFinished);
    next();
}
