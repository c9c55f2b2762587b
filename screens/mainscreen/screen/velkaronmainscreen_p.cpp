/*
 * Builds and runs the private side of the main screen. buildChildren creates the widgets, the face
 * timer and the face animation; buildLayout places them in one grid and connectChildren wires
 * them, so both need buildChildren first. prepareShow fits sizes to the window on every show. The
 * face panel follows the faceOpen flag: showFaceWgt animates its geometry and
 * _q_slotFinishExpandFace applies the final state once the animation ends. At most one promo
 * preview is tracked in promo; onPromoAccepted ends a preview with signalPromoFinished,
 * discardPreview ends it silently, and both delete it later.
 */
#include "velkaronmainscreen_p.h"

#include "dialogcontrols.h"
#include "mainscreenstylesheet.h"

#include <qtappframewidgets/facebuttonwidget.h>
#include <qtappframewidgets/faceconfirmationwidget.h>
#include <qtappframewidgets/menuwidget.h>
#include <qtappframewidgets/microphonewidget.h>
#include <qtappframewidgets/notifywidget.h>
#include <qtappframewidgets/slideshowwidget.h>
#include <qtvelkaron/ittsservice.h>
#include <qtvelkaron/locations.h>
#include <qtvelkaron/mediaduration.h>
#include <qtvelkaron/soundvolume.h>
#include <qtvelkaronwidgets/glyphs.h>
#include <qtvelkaronwidgets/preview.h>

#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The timer and the animation are children of the screen and still exist here; stopping them keeps
// their slots, which use this object, from running after it is gone.
VelkaronMainScreenPrivate::~VelkaronMainScreenPrivate()
{
    faceAutoHideTimer->stop();
    faceAnimation->stop();
    // The service's connections are cut before the service is released, so none of its signals
    // reaches onSpeaking again.
    QObject::disconnect(speakingConnection);
    QObject::disconnect(rateConnection);
    tts.reset();
    // A preview still open at destruction ends silently, with no signalPromoFinished.
    if (promo)
        discardPreview(promo);
    // A child of the window, which may outlive the screen.
    delete dialog;
}

void VelkaronMainScreenPrivate::buildChildren()
{
    Q_Q(VelkaronMainScreen);
    velkaron::applyMainScreenStyleSheet(q);

    dialog = new DialogControls(q->window());

    controlsButton = new QPushButton(q);
    controlsButton->setObjectName(QStringLiteral("btn_controls"));
    slideshow = new SlideshowWidget(q);
    microphone = new MicrophoneWidget(q);
    menu = new MenuWidget(q);
    banner = new NotifyWidget(q);
    banner->setFixedHeight(100);

    cancelButton = new QPushButton(q);
    cancelButton->setObjectName(QStringLiteral("btn_mic"));
    cancelButton->setIcon(QIcon(QStringLiteral(":/VelkaronMainScreen-v3/images/btn_micro.png")));
    // Shown only while speech runs, or while a script runs after it (onSpeaking).
    cancelButton->hide();

    facePanel = new QWidget(q);
    facePanel->setObjectName(QStringLiteral("wgt_face"));
    // Closed, the panel paints no background, so only the eye button covers the slideshow;
    // _q_slotFinishExpandFace turns the background on while the panel is open.
    facePanel->setAttribute(Qt::WA_NoSystemBackground, true);
    eyeButton = new FaceButtonWidget(facePanel);
    player = new QFrame(facePanel);
    player->setObjectName(QStringLiteral("player"));
    player->hide();
    faceChooser = new FaceConfirmationWidget(player);
    auto *playerLayout = new QVBoxLayout(player);
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerLayout->addWidget(faceChooser);
    auto *panelLayout = new QGridLayout(facePanel);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    panelLayout->addWidget(eyeButton, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // The eye button and the player share cell (0, 0): the button sits top left and the player is
    // centred over the same area.
    panelLayout->addWidget(player, 0, 0, Qt::AlignCenter);

    faceAutoHideTimer = new QTimer(q);
    // Single shot: one sighting closes the panel once; onFacePresence restarts it on every new
    // sighting.
    faceAutoHideTimer->setSingleShot(true);
    faceAnimation = new QPropertyAnimation(facePanel, "geometry", q);
    faceAnimation->setDuration(faceAnimationDuration);
}

// Four rows and three columns. Columns 0 and 2 keep at least 50 px at the sides, column 1 takes
// all the stretch, and row 0 keeps a 20 px top margin.
void VelkaronMainScreenPrivate::buildLayout()
{
    Q_Q(VelkaronMainScreen);
    auto *grid = new QGridLayout(q);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, 50);
    grid->setColumnMinimumWidth(2, 50);
    grid->setColumnStretch(1, 10);
    grid->setRowMinimumHeight(0, 20);
    grid->setRowStretch(1, 1);

    grid->addWidget(slideshow, 1, 1, 2, 1);
    // The face panel lies over the slideshow in the same cells, pinned top right, so opening it
    // covers the slideshow.
    grid->addWidget(facePanel, 1, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(banner, 3, 1);
    grid->addWidget(cancelButton, 2, 1, Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(controlsButton, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(microphone, 3, 1);
    // The menu spans the whole grid from bottom left. It is raised because the widgets created
    // after it would otherwise paint over it.
    grid->addWidget(menu, 0, 0, 3, 3, Qt::AlignLeft | Qt::AlignBottom);
    menu->raise();
}

void VelkaronMainScreenPrivate::setBackground(const QSize &size)
{
    Q_Q(VelkaronMainScreen);
    QPixmap picture(QStringLiteral(":/VelkaronMainScreen-v3/images/bg.jpg"));
    // The picture grows until it covers the whole size on both axes, and the overflow is cut.
    // Example: a 1000×500 picture for 1920×1080 scales by max(1.92, 2.16) = 2.16 to 2160×1080. An
    // empty size leaves it unscaled.
    if (!size.isEmpty())
        picture = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPalette palette = q->palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    q->setPalette(palette);
    // Without this the Window brush is not painted behind a widget that is not a window.
    q->setAutoFillBackground(true);
}

void VelkaronMainScreenPrivate::connectChildren()
{
    Q_Q(VelkaronMainScreen);
    // Every connection uses the screen as its context, so it ends with the screen.
    QObject::connect(eyeButton, &FaceButtonWidget::clicked, q, [this] { onEyeClicked(); });
    QObject::connect(cancelButton, &QPushButton::clicked, q, &VelkaronMainScreen::signalCancel);
    QObject::connect(controlsButton, &QPushButton::clicked, q, [this] { _q_showTTSControls(); });
    QObject::connect(menu, &MenuWidget::clicked, q, &VelkaronMainScreen::signalMenuClicked);
    QObject::connect(faceChooser, &FaceConfirmationWidget::faceConfirmed, q,
        [q](int idTrack) { emit q->signalSelectedFace(qlonglong(idTrack)); });
    QObject::connect(
        menu, &MenuWidget::signalShowMenu, q, [this](bool state) { onMenuShown(state); });
    // However the dialog closes, the glyph is read again from the system volume.
    QObject::connect(dialog, &QDialog::finished, q, [this] { refreshSoundGlyph(); });
    QObject::connect(slideshow, &SlideshowWidget::updateInteractions, q,
        &VelkaronMainScreen::updateInteractions);
    QObject::connect(faceAutoHideTimer, &QTimer::timeout, q, [this] { _q_slotHideFaceWgt(); });
    QObject::connect(
        faceAnimation, &QPropertyAnimation::finished, q, [this] { _q_slotFinishExpandFace(); });
}

void VelkaronMainScreenPrivate::prepareShow()
{
    Q_Q(VelkaronMainScreen);
    facePanel->setMinimumSize(closedFaceSize());
    facePanel->setMaximumSize(slideshow->size());
    // A 16:9 picture 150 px lower than the panel.
    const int chooserHeight = qMax(0, facePanel->maximumHeight() - 150);
    // Example: a panel limited to 870 px gives a 720 px high chooser, 720 / 0.5625 = 1280 px wide.
    // qMax keeps the height at 0 when the panel is lower than 150 px.
    faceChooser->setFixedSize(int(chooserHeight / 0.5625), chooserHeight);

    banner->setFontNotify(banner->getFontNotify());

    // The menu's limits are locked to the window's size once, on the first show.
    if (firstShow) {
        firstShow = false;
        const QSize window = q->window()->size();
        menu->setMinimumSize(menu->getButtonSize());
        menu->setMaximumSize(window);
        menu->lockExpandSize(window);
        menu->lockYcoordinate();
    }

    refreshSoundGlyph();
    // Applies the current faceOpen state directly, with no animation.
    _q_slotFinishExpandFace();
}

void VelkaronMainScreenPrivate::onSwipe(int x)
{
    // The finger has to travel more than 25 px from the press. Example: a press at 300 and a
    // finger at 270 give 30, which opens a closed menu; at 275 nothing happens. The state check
    // keeps later moves of the same drag from opening it again.
    if (pressX - x > swipeDistance && !menu->getStateMenu()) {
        menu->setStateMenu(true);
        menu->showMenuWgt(true);
    } else if (x - pressX > swipeDistance && menu->getStateMenu()) {
        menu->setStateMenu(false);
        menu->showMenuWgt(false);
    }
}

void VelkaronMainScreenPrivate::onSpeaking(bool state)
{
    if (!started)
        return;
    speaking = state;
    // After speech the cancel button stays while a script still runs.
    if (speaking)
        cancelButton->show();
    else if (!scriptRunning)
        cancelButton->hide();
    microphone->setVisible(!speaking);
    if (speaking)
        microphone->startSpeak();
    else
        microphone->startIdle();
}

void VelkaronMainScreenPrivate::_q_showTTSControls()
{
    // Without a service the dialog keeps whatever rate it showed before.
    if (tts)
        dialog->setTTSRate(tts->rate());
    // open() returns at once; refreshSoundGlyph runs when the dialog finishes.
    dialog->open();
}

void VelkaronMainScreenPrivate::refreshSoundGlyph()
{
    controlsButton->setText(QString(
        velkaron::getSoundVolume() > 0 ? velkaron::glyph::VolumeUp : velkaron::glyph::VolumeOff));
}

QSize VelkaronMainScreenPrivate::closedFaceSize() const
{
    // The eye button plus the panel layout's 10 px margin on each side, e.g. 80×80 gives 100×100.
    return eyeButton->size() + QSize(20, 20);
}

void VelkaronMainScreenPrivate::showFaceWgt(bool open)
{
    Q_Q(VelkaronMainScreen);
    // While the menu is open the panel is hidden and nothing animates; the faceOpen value the
    // caller has already set is applied by the next _q_slotFinishExpandFace.
    if (menu->getStateMenu())
        return;
    const QRect from = facePanel->geometry();
    QSize size;
    if (open) {
        size = facePanel->maximumSize().boundedTo(slideshow->size());
    } else {
        // Open, the panel is fixed to its full size; it may shrink from now on.
        facePanel->setMinimumSize(closedFaceSize());
        size = closedFaceSize();
    }
    // The panel keeps its right edge (its left edge right to left).
    QRect to(from.topLeft(), size);
    // Example: a closed panel at x 1100 to 1199 that opens 800 px wide ends at x 400 to 1199.
    if (!q->isRightToLeft())
        to.moveRight(from.right());
    // Stopping first lets a new move start from wherever a running one has got to.
    faceAnimation->stop();
    faceAnimation->setStartValue(from);
    faceAnimation->setEndValue(to);
    faceAnimation->start();
}

void VelkaronMainScreenPrivate::_q_slotFinishExpandFace()
{
    // The size calls below resize the panel; putting back the geometry read here keeps it where
    // the animation left it.
    const QRect geometry = facePanel->geometry();
    player->setVisible(faceOpen);
    if (faceOpen) {
        facePanel->setAttribute(Qt::WA_NoSystemBackground, false);
        faceChooser->start();
        // Open, the panel can't shrink; showFaceWgt lowers the minimum again before closing it.
        facePanel->setFixedSize(slideshow->size());
    } else {
        faceChooser->stop();
        faceAutoHideTimer->stop();
        facePanel->setAttribute(Qt::WA_NoSystemBackground, true);
        facePanel->setMinimumSize(closedFaceSize());
        facePanel->setMaximumSize(slideshow->size());
    }
    facePanel->setGeometry(geometry);
    slideshow->setVisible(!faceOpen);
}

void VelkaronMainScreenPrivate::_q_slotHideFaceWgt()
{
    if (!started)
        return;
    faceOpen = false;
    showFaceWgt(false);
    // Only a close by the timer puts the eye button into its auto-close state.
    eyeButton->startAutoClose();
}

void VelkaronMainScreenPrivate::onEyeClicked()
{
    qDebug().noquote() << "FACE_WGT_VISIBLE" << (faceOpen ? "true" : "false");
    faceOpen = !faceOpen;
    showFaceWgt(faceOpen);
}

void VelkaronMainScreenPrivate::onFacePresence(bool present)
{
    if (!present) {
        faceAutoHideTimer->stop();
        faceOpen = false;
        showFaceWgt(false);
        // A lost face closes the panel at once, whatever the eye button's state.
        eyeButton->startIdle();
        return;
    }
    switch (eyeButton->state()) {
    case FaceButtonWidget::IDLE:
    case FaceButtonWidget::AUTOOPEN:
    case FaceButtonWidget::AUTOCLOSE:
        if (!faceOpen) {
            faceOpen = true;
            showFaceWgt(true);
        }
        // Each sighting restarts the 5 s timer, so a face that keeps being seen keeps the panel
        // open.
        faceAutoHideTimer->start(faceAutoHideInterval);
        eyeButton->startAutoOpen();
        break;
    case FaceButtonWidget::HAND:
        // With the eye button in HAND the panel neither opens nor closes; other states ignore the
        // sighting.
        eyeButton->startHandBlock();
        break;
    default:
        break;
    }
}

void VelkaronMainScreenPrivate::onMenuShown(bool expanded)
{
    facePanel->setVisible(!expanded);
    // Behind an open face panel the slideshow stays hidden.
    slideshow->setVisible(!expanded && player->isHidden());
}

Preview *VelkaronMainScreenPrivate::createPreview(const QUrl &content, bool withVolume)
{
    Q_Q(VelkaronMainScreen);
    QWidget *window = q->window();
    auto *preview = new Preview(window);
    // The content takes 90 % of the window's width and 80 % of its height, e.g. 1728×864 for a
    // 1920×1080 window.
    preview->setContentSize(int(window->width() * 0.9), int(window->height() * 0.8));
    preview->setTitle(QString());
    if (withVolume)
        preview->setVolume(mediaVolume);
    preview->setContentUrl(content);
    preview->setAutohideEnabled(autohideEnabled);
    preview->setAutohideTimeout(autohideTimeout);
    // The preview is captured by pointer; onPromoAccepted cuts this connection before anything
    // deletes the preview.
    QObject::connect(preview, &QDialog::accepted, q, [this, preview] { onPromoAccepted(preview); });
    return preview;
}

QString VelkaronMainScreenPrivate::promoFile(const QString &name)
{
    // Pictures are searched first, so a name found in both folders gives the picture.
    for (const Locations::VelkaronLocations key : {Locations::Pictures, Locations::Movies}) {
        // Only files inside the folder: a name that climbs out of it is not looked for.
        const QString path = velkaron::mediaPath(key, name);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void VelkaronMainScreenPrivate::onPromoAccepted(Preview *preview)
{
    Q_Q(VelkaronMainScreen);
    // One signal per preview, whoever accepts it again.
    QObject::disconnect(preview, nullptr, q, nullptr);
    // An older preview accepted late leaves a newer current one in place. promo is cleared before
    // the signal, so a promo that a receiver loads from it stays.
    if (promo == preview)
        promo.clear();
    emit q->signalPromoFinished();
    // Still inside its own signal: it goes once that has returned.
    preview->deleteLater();
}

void VelkaronMainScreenPrivate::closePromo()
{
    // promo is cleared before accept(), so onPromoAccepted, reached through it, does not clear a
    // promo that a receiver of signalPromoFinished loaded meanwhile.
    const QPointer<Preview> preview = promo;
    promo.clear();
    if (!preview)
        return;
    if (preview->isVisible())
        preview->accept();
    // The QPointer is null when the preview was destroyed during accept(); otherwise it is cut off
    // and deleted later, even if onPromoAccepted already scheduled that.
    if (preview)
        discardPreview(preview);
}

void VelkaronMainScreenPrivate::discardPreview(Preview *preview)
{
    // With the accepted connection gone, nothing emits signalPromoFinished for this preview, so
    // this ending is silent.
    QObject::disconnect(preview, nullptr, q_ptr, nullptr);
    preview->hide();
    preview->deleteLater();
}
