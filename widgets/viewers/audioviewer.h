#pragma once

#include "promoviewerbase.h"

class QLabel;
class QMediaPlayer;

// Plays an audio file at the viewer's volume under a music-note glyph, and emits finished()
// when it has played to its end. The glyph label is named "lbl_picture" so that the host's
// style can give it the icon font.
class VELKARONWIDGETS_EXPORT AudioViewer : public PromoViewerBase
{
    Q_OBJECT

public:
    explicit AudioViewer(QWidget *parent = nullptr);
    ~AudioViewer() override;

    int flags() const override;
    void start() override;
    void stop() override;

private:
    QLabel *m_glyph;
    QMediaPlayer *m_player;
};
