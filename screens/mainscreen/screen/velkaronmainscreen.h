#pragma once

#include "mainscreen_export.h"

#include <qtappframe/robotstates.h>
#include <qtvelkaron/facerect.h>
#include <qtvelkaron/userdata.h>

#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <memory>

class IApplication;
class ITTSService;
class VelkaronMainScreenPrivate;

/*
 * The robot's idle and conversation screen: the slideshow behind everything, the application
 * menu (a swipe to the left opens it, one to the right closes it), the microphone indicator,
 * the face panel with its eye button and face chooser, the notification banner, a cancel
 * button, a speech-controls button with its dialog, and promo previews over the window.
 *
 * The host creates it in its window, gives it the applications (setAppications) and the speech
 * service (setTTSService) and feeds it the robot's events through its slots. The screen is
 * started while shown (or by start()); the event slots do nothing while it is stopped, except
 * where noted. The face panel opens when a face is seen and closes 5 s later, or by the eye
 * button.
 *
 * At most one promo preview exists. signalPromoFinished() comes once per preview that ends by
 * itself, by its close button or by being closed while visible (a new promo, stop(), restart());
 * one ended by the host's own modal-dialog handling (result 2) ends silently. A preview is
 * deleted only after its own signals have returned, and a new promo loaded from a receiver of
 * signalPromoFinished() stays.
 */
class MAINSCREEN_EXPORT VelkaronMainScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool autohideEnabled READ isAutohideEnabled WRITE setAutohideEnabled)
    Q_PROPERTY(qulonglong autohideTimeout READ autohideTimeout WRITE setAutohideTimeout)

public:
    // The window's size scales the background; without a parent the screen's own size does.
    explicit VelkaronMainScreen(QWidget *parent = nullptr);
    ~VelkaronMainScreen() override;

    void start();
    void stop();
    // The slideshow from its splash, without a promo or any modal dialog.
    void restart();

    // The menu's applications: those listed in `big` get large buttons, those in `small` small
    // ones. Also while stopped.
    void setAppications(const QList<QSharedPointer<IApplication>> &applications,
        const QStringList &big, const QStringList &small);
    // Replaces the service and its connections; a null service leaves none.
    void setTTSService(const QSharedPointer<ITTSService> &service);

    void setFaceChooserEnabled(const bool &enabled);
    bool isFaceChooserEnabled() const;

    // Handed to every promo preview, the current one at once.
    bool isAutohideEnabled() const;
    void setAutohideEnabled(const bool &enabled);
    qulonglong autohideTimeout() const;
    void setAutohideTimeout(const qulonglong &timeout);

    // Nothing.
    void showPrintPromo();
    void printFinish();

public slots:
    // An http(s) URL opens in the browser; anything else is a file name in the pictures or
    // the movies folder, and nothing happens when neither has it. Also while stopped.
    void loadPromo(QUrl url);
    void showNotify(QString text);
    void hideNotify(int timeout = 0);
    void setASRProcess(bool state);
    void setSearchProcess(bool state);
    // Stored also while stopped.
    void setScriptProcess(bool state);
    void setFaceRect(QVector<FaceRectPtr> list);
    void setFace(bool present);
    // Accepted; nothing shows them.
    void setFaceRecognizeStatus(FaceRecognizeStatus status);
    void setUsername(UserData user);
    // The volume of local promo media; stored also while stopped.
    void setMediaVolume(int value);

signals:
    void signalCancel();
    void signalPromoFinished();
    void signalMenuClicked(QString name);
    void signalSelectedFace(qlonglong idTrack);
    void updateInteractions();

protected:
    VelkaronMainScreen(VelkaronMainScreenPrivate &dd, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    std::unique_ptr<VelkaronMainScreenPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(VelkaronMainScreen)
};
