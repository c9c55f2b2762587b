/*
 * Assembles the main screen from its private part (children, layout, connections, background) and
 * runs it between showEvent() and hideEvent(), which call start() and stop(). While started,
 * notifications go to the banner, recognition and search states to the microphone indicator,
 * script state to the cancel button, and face rectangles to the face chooser; while stopped, most
 * of them are dropped. loadPromo() closes any modal dialog and opens a Preview for a web address
 * or a local file. setTTSService() ties speech events and the dialog's rate changes to the current
 * service.
 */
#include "velkaronmainscreen.h"
#include "velkaronmainscreen_p.h"

#include "dialogcontrols.h"

#include <qtappframewidgets/faceconfirmationwidget.h>
#include <qtappframewidgets/menuwidget.h>
#include <qtappframewidgets/microphonewidget.h>
#include <qtappframewidgets/notifywidget.h>
#include <qtappframewidgets/slideshowwidget.h>
#include <qtvelkaron/ittsservice.h>
#include <qtvelkaronwidgets/preview.h>

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

VelkaronMainScreen::VelkaronMainScreen(QWidget *parent)
    : VelkaronMainScreen(*new VelkaronMainScreenPrivate, parent)
{ }

VelkaronMainScreen::VelkaronMainScreen(VelkaronMainScreenPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(VelkaronMainScreen);
    d->q_ptr = this;
    d->buildChildren();
    d->buildLayout();
    d->connectChildren();
    // Without a parent, the background takes the widget's own size at construction.
    d->setBackground(parent ? parent->size() : size());
}

VelkaronMainScreen::~VelkaronMainScreen() = default;

void VelkaronMainScreen::start()
{
    Q_D(VelkaronMainScreen);
    d->started = true;
    d->microphone->startIdle();
    // Playlists are read again on each start, before the show begins.
    d->slideshow->load();
    d->slideshow->start();
}

void VelkaronMainScreen::stop()
{
    Q_D(VelkaronMainScreen);
    // Cleared first, so the forwarding slots drop input while the screen shuts down.
    d->started = false;
    d->closePromo();
    d->slideshow->stop();
    d->faceChooser->stop();
}

void VelkaronMainScreen::restart()
{
    Q_D(VelkaronMainScreen);
    // Restarting leaves started as it is. The active modal dialog, unless it is the promo, closes
    // with result 2, and the controls dialog with 0.
    d->slideshow->start();
    d->closePromo();
    // Not a promo that a receiver of signalPromoFinished() has just loaded.
    auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (modal && modal != d->promo)
        modal->done(2);
    if (d->dialog->isVisible())
        d->dialog->done(0);
}

void VelkaronMainScreen::setAppications(const QList<QSharedPointer<IApplication>> &applications,
    const QStringList &big, const QStringList &small)
{
    Q_D(VelkaronMainScreen);
    d->menu->load(applications, big, small);
}

void VelkaronMainScreen::setTTSService(const QSharedPointer<ITTSService> &service)
{
    Q_D(VelkaronMainScreen);
    // Both old connections go before the new service is stored, so a replaced or null service no
    // longer drives the screen or receives rate changes.
    disconnect(d->speakingConnection);
    disconnect(d->rateConnection);
    d->tts = service;
    if (!service)
        return;
    d->speakingConnection
        = connect(service.data(), qOverload<const QString &, const bool &>(&ITTSService::process),
            this, [d](const QString &, const bool &state) { d->onSpeaking(state); });
    ITTSService *speech = service.data();
    // The rate connection's context is the service object, so the connection ends when that object
    // is destroyed.
    d->rateConnection = connect(d->dialog, &DialogControls::signalTTSRate, speech,
        [speech](int rate) { speech->setRate(rate); });
}

void VelkaronMainScreen::setFaceChooserEnabled(const bool &enabled)
{
    Q_D(VelkaronMainScreen);
    d->faceChooser->setEnabled(enabled);
}

bool VelkaronMainScreen::isFaceChooserEnabled() const
{
    Q_D(const VelkaronMainScreen);
    return d->faceChooser->isEnabled();
}

bool VelkaronMainScreen::isAutohideEnabled() const
{
    Q_D(const VelkaronMainScreen);
    return d->autohideEnabled;
}

void VelkaronMainScreen::setAutohideEnabled(const bool &enabled)
{
    Q_D(VelkaronMainScreen);
    d->autohideEnabled = enabled;
    // Stored for later and also applied to the promo now open, if any.
    if (d->promo)
        d->promo->setAutohideEnabled(enabled);
}

qulonglong VelkaronMainScreen::autohideTimeout() const
{
    Q_D(const VelkaronMainScreen);
    return d->autohideTimeout;
}

void VelkaronMainScreen::setAutohideTimeout(const qulonglong &timeout)
{
    Q_D(VelkaronMainScreen);
    d->autohideTimeout = timeout;
    if (d->promo)
        d->promo->setAutohideTimeout(timeout);
}

void VelkaronMainScreen::showPrintPromo()
{ }

void VelkaronMainScreen::printFinish()
{ }

void VelkaronMainScreen::loadPromo(QUrl url)
{
    Q_D(VelkaronMainScreen);
    // Whichever modal dialog is active, possibly the current promo, closes with result 2 before
    // the old promo is closed.
    if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        modal->done(2);
    d->closePromo();
    // A receiver of signalPromoFinished() has loaded a promo of its own meanwhile: it stays.
    if (d->promo)
        return;

    // Only a lower-case http or https scheme counts as web; anything else is looked up as a file.
    static const QRegularExpression web(QStringLiteral("^(http|https)://"));
    Preview *preview = nullptr;
    if (web.match(url.toString()).hasMatch()) {
        preview = d->createPreview(url, false);
    } else {
        const QString file = VelkaronMainScreenPrivate::promoFile(url.toString());
        // A name that promoFile() resolves to nothing opens no promo.
        if (file.isEmpty())
            return;
        preview = d->createPreview(QUrl::fromLocalFile(file), true);
    }
    // Stored before open(), so d->promo is already set while the preview opens.
    d->promo = preview;
    preview->open();
}

void VelkaronMainScreen::showNotify(QString text)
{
    Q_D(VelkaronMainScreen);
    if (d->started)
        d->banner->showNotify(text);
}

void VelkaronMainScreen::hideNotify(int timeout)
{
    Q_D(VelkaronMainScreen);
    if (d->started)
        d->banner->hideNotify(timeout);
}

void VelkaronMainScreen::setASRProcess(bool state)
{
    Q_D(VelkaronMainScreen);
    if (!d->started)
        return;
    // Ending either state returns the indicator to idle, whatever the other one is doing.
    if (state)
        d->microphone->startVoice();
    else
        d->microphone->startIdle();
}

void VelkaronMainScreen::setSearchProcess(bool state)
{
    Q_D(VelkaronMainScreen);
    if (!d->started)
        return;
    if (state)
        d->microphone->startSearch();
    else
        d->microphone->startIdle();
}

void VelkaronMainScreen::setScriptProcess(bool state)
{
    Q_D(VelkaronMainScreen);
    // Recorded even while stopped. The button hides only when speech is over, so a script that
    // ends while speaking leaves it shown.
    d->scriptRunning = state;
    if (!d->started)
        return;
    if (state)
        d->cancelButton->show();
    else if (!d->speaking)
        d->cancelButton->hide();
}

void VelkaronMainScreen::setFaceRect(QVector<FaceRectPtr> list)
{
    Q_D(VelkaronMainScreen);
    if (d->started)
        d->faceChooser->callbackFaceRect(list);
}

void VelkaronMainScreen::setFace(bool present)
{
    Q_D(VelkaronMainScreen);
    // Logged even while stopped.
    qDebug().noquote() << "SETFACE" << (present ? "true" : "false");
    if (!d->started)
        return;
    d->onFacePresence(present);
}

void VelkaronMainScreen::setFaceRecognizeStatus(FaceRecognizeStatus)
{ }

void VelkaronMainScreen::setUsername(UserData)
{ }

void VelkaronMainScreen::setMediaVolume(int value)
{
    Q_D(VelkaronMainScreen);
    d->mediaVolume = value;
}

void VelkaronMainScreen::showEvent(QShowEvent *event)
{
    Q_D(VelkaronMainScreen);
    d->prepareShow();
    QWidget::showEvent(event);
    // start() runs after the base handler, on every show.
    start();
}

void VelkaronMainScreen::hideEvent(QHideEvent *event)
{
    stop();
    QWidget::hideEvent(event);
}

void VelkaronMainScreen::mousePressEvent(QMouseEvent *event)
{
    Q_D(VelkaronMainScreen);
    // The press's x is kept in pressX, and the x of each move goes to onSwipe().
    d->pressX = event->pos().x();
    QWidget::mousePressEvent(event);
}

void VelkaronMainScreen::mouseMoveEvent(QMouseEvent *event)
{
    Q_D(VelkaronMainScreen);
    d->onSwipe(event->pos().x());
    QWidget::mouseMoveEvent(event);
}
