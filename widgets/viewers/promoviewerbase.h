#pragma once

#include "velkaronwidgets_export.h"

#include <QUrl>
#include <QWidget>

#include <memory>

class PromoViewerBasePrivate;

/*
 * A widget that shows one piece of content: given its URL and a volume, started once and
 * stopped (or deleted) to end. Owners call, in this order: setContentUrl, setVolume, give it
 * its size (a viewer takes its current size at start()), add it to a layout, start().
 *
 * A viewer whose flags() hold FinishesItself ends by itself and emits finished() once its
 * content is over; its owner waits for that signal instead of timing the content.
 */
class VELKARONWIDGETS_EXPORT PromoViewerBase : public QWidget
{
    Q_OBJECT

public:
    enum Flag {
        FinishesItself = 0x1,
    };

    explicit PromoViewerBase(QWidget *parent = nullptr);
    ~PromoViewerBase() override;

    QUrl contentUrl() const;
    qint8 volume() const;

    virtual void setContentUrl(const QUrl &url);
    // Stored clamped to 0..100.
    virtual void setVolume(const qint8 &volume);
    // Capability bits; 0 here.
    virtual int flags() const;
    virtual void start() = 0;
    // Stops and releases what start() set up.
    virtual void stop() = 0;

signals:
    void finished();

protected:
    PromoViewerBase(PromoViewerBasePrivate &dd, QWidget *parent);

    std::unique_ptr<PromoViewerBasePrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PromoViewerBase)
};
