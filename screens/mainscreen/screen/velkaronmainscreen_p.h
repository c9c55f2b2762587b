#pragma once

// Private implementation of VelkaronMainScreen; not part of the library's API.

#include "velkaronmainscreen.h"

#include <QMetaObject>
#include <QPointer>

class DialogControls;
class FaceButtonWidget;
class FaceConfirmationWidget;
class ITTSService;
class MenuWidget;
class MicrophoneWidget;
class NotifyWidget;
class Preview;
class QFrame;
class QPropertyAnimation;
class QPushButton;
class QTimer;
class SlideshowWidget;

class VelkaronMainScreenPrivate
{
    Q_DECLARE_PUBLIC(VelkaronMainScreen)

public:
    virtual ~VelkaronMainScreenPrivate();

    void buildChildren();
    void buildLayout();
    void setBackground(const QSize &size);
    void connectChildren();
    // Sizes that follow the window's, the banner's restore font, the menu's limits on the
    // first show, the sound glyph and the face panel's state.
    void prepareShow();
    // A finger at x with the press at pressX: far enough left opens the menu, right closes it.
    void onSwipe(int x);

    // Speech began (true) or ended.
    void onSpeaking(bool state);
    void _q_showTTSControls();
    void refreshSoundGlyph();

    // The face panel.
    QSize closedFaceSize() const;
    void showFaceWgt(bool open);
    void _q_slotFinishExpandFace();
    void _q_slotHideFaceWgt();
    void onEyeClicked();
    void onFacePresence(bool present);
    void onMenuShown(bool expanded);

    // Promo previews.
    Preview *createPreview(const QUrl &content, bool withVolume);
    // A file name in the pictures or the movies folder; empty when neither has it.
    static QString promoFile(const QString &name);
    void onPromoAccepted(Preview *preview);
    // Forgets the current preview, closes it (visible, it ends with accept) and deletes it once
    // its signals have returned.
    void closePromo();
    // Cuts the preview off from the screen, hides it and deletes it once its signals have
    // returned.
    void discardPreview(Preview *preview);

    static constexpr int faceAnimationDuration = 300;
    static constexpr int swipeDistance = 25;

    bool started = false;
    QSharedPointer<ITTSService> tts;
    QMetaObject::Connection speakingConnection;
    QMetaObject::Connection rateConnection;

    DialogControls *dialog = nullptr;
    QPushButton *controlsButton = nullptr;
    SlideshowWidget *slideshow = nullptr;
    MicrophoneWidget *microphone = nullptr;
    MenuWidget *menu = nullptr;
    NotifyWidget *banner = nullptr;
    QPushButton *cancelButton = nullptr;
    QWidget *facePanel = nullptr;
    FaceButtonWidget *eyeButton = nullptr;
    QFrame *player = nullptr;
    FaceConfirmationWidget *faceChooser = nullptr;

    QPointer<Preview> promo;
    qulonglong autohideTimeout = 15000;
    bool autohideEnabled = true;
    int mediaVolume = 60;

    bool firstShow = true;
    bool faceOpen = false;
    bool speaking = false;
    bool scriptRunning = false;
    int pressX = 0;

    int faceAutoHideInterval = 5000;
    QTimer *faceAutoHideTimer = nullptr;
    QPropertyAnimation *faceAnimation = nullptr;

    VelkaronMainScreen *q_ptr = nullptr;
};
