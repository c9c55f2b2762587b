#pragma once

#include "promoviewerbase.h"

class QQuickWidget;
class QTimer;

// Plays a video in the video scene ("qrc:/libvelkaronwidgets/video.qml") at the viewer's
// volume, and emits finished() once when it has played to its end.
class VELKARONWIDGETS_EXPORT VideoViewer : public PromoViewerBase
{
    Q_OBJECT

public:
    explicit VideoViewer(QWidget *parent = nullptr);
    ~VideoViewer() override;

    int flags() const override;
    void start() override;
    void stop() override;

private:
    void poll();

    QQuickWidget *m_quickWidget;
    QTimer *m_pollTimer;
};
