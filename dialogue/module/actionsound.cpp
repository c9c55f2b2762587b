// Sounds that actions play, and the microphone.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/mediaduration.h>
#include <qtvelkaron/musicfile.h>
#include <qtvelkaron/soundvolume.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int playVolume = 60;
// The player's end of the sound ends its wait and mute; the length its header claims, plus
// this, is only the limit for a player that never reports one.
constexpr double soundEndMargin = 1.0;

} // namespace

void VelkaronDialogModulePrivate::watchSoundEnd()
{
    Q_Q(VelkaronDialogModule);
    QObject::connect(media_player, &QMediaPlayer::mediaStatusChanged, q,
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                endSound();
        });
    QObject::connect(
        media_player, &QMediaPlayer::stateChanged, q, [this](QMediaPlayer::State state) {
            if (state == QMediaPlayer::StoppedState)
                endSound();
        });
    QObject::connect(media_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), q,
        [this](QMediaPlayer::Error error) {
            if (error == QMediaPlayer::NoError)
                return;
            qInfo() << "play action: the player gave up on the sound:"
                    << media_player->errorString();
            endSound();
        });
}

void VelkaronDialogModulePrivate::endSound()
{
    Q_Q(VelkaronDialogModule);
    if (sound_starting)
        return;
    for (QEventLoop *wait : qAsConst(audio_waits))
        wait->quit();
    if (!sound_mutes_mic)
        return;
    sound_mutes_mic = false;
    if (mic_mute_timer->isActive())
        q->slotTimerMicMute();
}

void VelkaronDialogModule::startActionPlayAudio(const QString &filename, const bool &detach)
{
    Q_D(VelkaronDialogModule);
    QString refusal;
    const QString path = velkaron::musicFile(filename, &refusal);
    if (path.isEmpty()) {
        qWarning().noquote() << QStringLiteral("play action: \"%1\" is skipped: %2")
                                    .arg(velkaron::escapedForLog(filename), refusal);
        return;
    }
    const double seconds = velkaron::getDuration(QUrl(filename));
    if (!(seconds > 0))
        return;
    // The header's length is what the file claims, not what it holds.
    const double limit = seconds + soundEndMargin;

    startActionMicMute(limit);
    d->sound_mutes_mic = true;
    // Replacing a sound stops it: that is not the end of this one.
    d->sound_starting = true;
    d->media_player->setMedia(QUrl::fromLocalFile(path));
    d->media_player->setVolume(playVolume);
    d->media_player->play();
    d->sound_starting = false;
    if (d->media_player->state() == QMediaPlayer::StoppedState) {
        d->endSound();
        return;
    }
    if (detach)
        return;

    // Speech follows the sound: the caller goes on once it is over, or once the module is
    // stopped or destroyed meanwhile, which the callers look at before going on.
    QEventLoop wait;
    QTimer end;
    end.setSingleShot(true);
    connect(&end, &QTimer::timeout, &wait, &QEventLoop::quit);
    end.start(DialogSettings::milliseconds(limit));
    // The interaction must not time out meanwhile.
    QTimer keepInteraction;
    connect(
        &keepInteraction, &QTimer::timeout, this, &VelkaronDialogModule::timerUpdateInteraction);
    keepInteraction.start(VelkaronDialogModulePrivate::InteractionUpdateInterval);

    const QPointer<VelkaronDialogModule> self(this);
    d->audio_waits.append(&wait);
    wait.exec();
    if (!self)
        return;
    d->audio_waits.removeOne(&wait);
}

void VelkaronDialogModule::startActionMicMute(const double &seconds)
{
    Q_D(VelkaronDialogModule);
    if (!(seconds > 0))
        return;
    // From now on the mute is this one's, whatever sound plays.
    d->sound_mutes_mic = false;
    velkaron::setMicMute(true);
    d->startTimer(d->mic_mute_timer, seconds);
}

void VelkaronDialogModule::slotTimerMicMute()
{
    Q_D(VelkaronDialogModule);
    d->mic_mute_timer->stop();
    d->sound_mutes_mic = false;
    velkaron::setMicMute(false);
    velkaron::addLog(QStringLiteral("action mic mute is stop"));
}

void VelkaronDialogModule::setMicMute(const bool &mute)
{
    Q_D(VelkaronDialogModule);
    if (mute) {
        // Muted already, or unknown: the level to come back to stays.
        const int level = velkaron::getMicVolume();
        if (level > 0)
            d->mic_volume = level;
        velkaron::setMicVolume(0);
    } else if (d->mic_volume >= 0) {
        velkaron::setMicVolume(d->mic_volume);
    } else {
        qInfo() << "the microphone level was never known; it is not set back";
    }
    velkaron::addLog(QStringLiteral("mic %1mute").arg(mute ? QString() : QStringLiteral("un")));
}
