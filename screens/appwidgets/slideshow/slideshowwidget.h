#pragma once

#include "appframewidgets_export.h"

#include <QStackedWidget>

#include <memory>

class SlideshowWidgetPrivate;

/*
 * The idle-screen slideshow: plays the playlists of the resources folder's "slideshow.json"
 * one content viewer of the toolkit at a time, each for its "time" in whole seconds or, for
 * video and audio, until it ends by itself, and shows the splash logo at start and while the
 * playlist is empty. A slide that cannot be shown fails and the next one is tried 100 ms
 * later.
 *
 *   {"slideshows": {"0": [{"filename": "welcome.png", "time": 10}, ...], "1": [...]}}
 *
 * (or the older {"promo": [...], "print": [...]}). A "filename" is an absolute path or a name
 * in the pictures folder, else in the movies folder. After load() the show begins with the
 * second item.
 */
class APPFRAMEWIDGETS_EXPORT SlideshowWidget : public QStackedWidget
{
    Q_OBJECT

public:
    // The playlist's key in the file; any other integer key is a type too.
    enum SlideshowType : int {
        SlideshowPromo = 0,
        SlideshowPrint = 1,
    };
    Q_ENUM(SlideshowType)

    enum SlideState : int {
        SlideShown = 0,
        SlideFinished = 1,
        SlideFailed = 2,
    };
    Q_ENUM(SlideState)

    explicit SlideshowWidget(QWidget *parent = nullptr);
    ~SlideshowWidget() override;

    // Reads the configuration file into the playlists; positions start again.
    void load();
    // The playlist that next() plays.
    void setSlideshowType(const SlideshowType &type);
    // The volume (0 to 100) handed to each new viewer; 0 by default, which plays silent.
    void setVolume(const int &volume);

public slots:
    void start();
    void stop();
    void next();

signals:
    void slideStateChanged(SlideshowWidget::SlideState state);
    // Never emitted here; the main screen relays it.
    void updateInteractions();

protected:
    SlideshowWidget(SlideshowWidgetPrivate &dd, QWidget *parent);

    std::unique_ptr<SlideshowWidgetPrivate> d_ptr;

private slots:
    void slotNextPromo();

private:
    Q_DECLARE_PRIVATE(SlideshowWidget)
};
