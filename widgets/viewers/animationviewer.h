#pragma once

#include "promoviewerbase.h"

class QLabel;
class QMovie;

// Plays an animated picture (GIF) in a loop, scaled to the largest size that fits the viewer
// with its aspect ratio kept, small pictures enlarged.
class VELKARONWIDGETS_EXPORT AnimationViewer : public PromoViewerBase
{
    Q_OBJECT

public:
    explicit AnimationViewer(QWidget *parent = nullptr);
    ~AnimationViewer() override;

    void start() override;
    void stop() override;

private:
    QMovie *m_movie;
    QLabel *m_label;
};
