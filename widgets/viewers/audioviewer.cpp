/*
 * Plays the content URL through QMediaPlayer at the viewer's volume under a music-note glyph, and
 * reports the end of playback with finished().
 */
#include "audioviewer.h"

#include "glyphs.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QVBoxLayout>

AudioViewer::AudioViewer(QWidget *parent)
    : PromoViewerBase(parent)
    , m_glyph(new QLabel(this))
    , m_player(new QMediaPlayer(this))
{
    m_glyph->setObjectName(QStringLiteral("lbl_picture"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_glyph, 0, Qt::AlignCenter);

    // Only EndOfMedia emits finished(); every other status, a failed load included, emits nothing.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                emit finished();
        });
}

AudioViewer::~AudioViewer()
{
    stop();
}

int AudioViewer::flags() const
{
    // FinishesItself tells the owner to wait for finished() instead of running a timer.
    return FinishesItself;
}

void AudioViewer::start()
{
    // The glyph is set on each start and cleared on stop, so a stopped viewer shows nothing.
    m_glyph->setText(QString(velkaron::glyph::MusicNote));
    // The URL goes to the player as it is; no local path is derived from it.
    m_player->setMedia(contentUrl());
    m_player->setVolume(volume());
    m_player->play();
}

void AudioViewer::stop()
{
    m_player->stop();
    m_glyph->clear();
}
