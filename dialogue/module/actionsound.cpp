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

} // namespace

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

    startActionMicMute(seconds);
    d->media_player->setMedia(QUrl::fromLocalFile(path));
    d->media_player->setVolume(playVolume);
    d->media_player->play();
    if (detach)
        return;

    // Speech follows the sound: the caller goes on once it is over, or once the module is
    // stopped or destroyed meanwhile, which the callers look at before going on.
    QEventLoop wait;
    QTimer end;
    end.setSingleShot(true);
    connect(&end, &QTimer::timeout, &wait, &QEventLoop::quit);
    end.start(DialogSettings::milliseconds(seconds));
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
    velkaron::setMicMute(true);
    d->startTimer(d->mic_mute_timer, seconds);
}

void VelkaronDialogModule::slotTimerMicMute()
{
    Q_D(VelkaronDialogModule);
    d->mic_mute_timer->stop();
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
