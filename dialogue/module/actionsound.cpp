// Sounds that actions play, and the microphone.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaron/musicfile.h>
#include <qtvelkaron/soundvolume.h>
#include <qtvelkaron/velkaronhelpers.h>
#include <qtvelkaronwidgets/playedfile.h>

#include <QDebug>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int playVolume = 60;
// The player's end of the sound ends its wait and mute. The length the player reads from the
// file, plus the margin, only limits them for a player that never reports the end; until it
// has read the length, the time it may take to do so does.
constexpr double soundEndMargin = 1.0;
constexpr double soundLengthWait = 10.0;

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
            // The player's text may name the replica's file.
            qInfo().noquote() << "play action: the player gave up on the sound:"
                              << velkaron::debugFormForLog(media_player->errorString());
            endSound();
        });
    // No other program measures the sound: the player reads its length from the file it plays.
    QObject::connect(media_player, &QMediaPlayer::durationChanged, q, [this](qint64 duration) {
        if (duration > 0)
            limitSound(duration / 1000.0);
    });
    sound_limit_timer = new QTimer(q);
    sound_limit_timer->setObjectName(QStringLiteral("sound_limit_timer"));
    sound_limit_timer->setSingleShot(true);
    QObject::connect(sound_limit_timer, &QTimer::timeout, q, [this] { endSound(); });
}

void VelkaronDialogModulePrivate::limitSound(double seconds)
{
    // An ended sound stays ended.
    if (!sound_limit_timer->isActive())
        return;
    const double limit = seconds + soundEndMargin;
    startTimer(sound_limit_timer, limit);
    if (sound_mutes_mic)
        startTimer(mic_mute_timer, limit);
}

void VelkaronDialogModulePrivate::endSound()
{
    Q_Q(VelkaronDialogModule);
    if (sound_starting)
        return;
    sound_limit_timer->stop();
    for (QEventLoop *wait : qAsConst(audio_waits))
        wait->quit();
    if (!sound_mutes_mic)
        return;
    sound_mutes_mic = false;
    if (mic_mute_timer->isActive())
        q->slotTimerMicMute();
}

void VelkaronDialogModulePrivate::stopSound()
{
    media_player->stop();
    // Whether or not the player reports its stop.
    endSound();
}

void VelkaronDialogModule::abortReplica()
{
    Q_D(VelkaronDialogModule);
    ++d->replica_aborts;
    d->stopSound();
}

void VelkaronDialogModule::startActionPlayAudio(const QString &filename, const bool &detach)
{
    Q_D(VelkaronDialogModule);
    QString refusal;
    std::unique_ptr<QFile> file = velkaron::openMusicFile(filename, &refusal);
    if (!file) {
        qWarning().noquote() << QStringLiteral("play action: \"%1\" is skipped: %2")
                                    .arg(velkaron::escapedForLog(filename), refusal);
        return;
    }

    startActionMicMute(soundLengthWait);
    d->sound_mutes_mic = true;
    d->startTimer(d->sound_limit_timer, soundLengthWait);
    // Replacing a sound stops it: that is not the end of this one.
    d->sound_starting = true;
    velkaron::playOpenedFile(d->media_player, std::move(file));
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
