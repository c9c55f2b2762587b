#pragma once

// Private implementation of SlideshowWidget; not part of the library's API.

#include "slideshowwidget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

class PromoViewerBase;
class QTimer;

class SlideshowWidgetPrivate
{
    Q_DECLARE_PUBLIC(SlideshowWidget)

public:
    struct SlideshowArray
    {
        SlideshowWidget::SlideshowType type = SlideshowWidget::SlideshowPromo;
        // Of the item last shown.
        int position = 0;
        QJsonArray items;
    };

    virtual ~SlideshowWidgetPrivate() = default;

    void readPlaylists();
    // Takes every page off the stack; a viewer is stopped and deleted once the event loop
    // runs again, since it may be the one whose signal is being delivered.
    void clearPages();
    void showSplash();
    // Adds the viewer as the only page, sized to the slideshow, and repaints.
    void addPage(PromoViewerBase *viewer);
    // The file of an item's name: as given, else in the pictures folder, else in the movies
    // folder; the name itself when none exists.
    static QString resolveFile(const QString &name);
    // Shows the file for `milliseconds` (0: until next(), stop() or start()); false when it
    // cannot be shown.
    bool loadSlide(const QString &path, qint64 milliseconds);

    static constexpr int splashInterval = 1000;
    static constexpr int retryInterval = 100;

    QString configPath;
    QJsonObject config;
    QMap<SlideshowWidget::SlideshowType, SlideshowArray> playlists;
    SlideshowWidget::SlideshowType type = SlideshowWidget::SlideshowPromo;
    int volume = 0;
    bool started = false;
    QTimer *slideTimer = nullptr;

    SlideshowWidget *q_ptr = nullptr;
};
