// Promo replicas and media, battery and network phrases.

#include "velkarondialogmodule.h"
#include "velkarondialogmodule_p.h"

#include <qtvelkaron/databasedefaults.h>
#include <qtvelkaron/mediaduration.h>
#include <qtvelkaron/soundvolume.h>
#include <qtvelkaron/velkaronhelpers.h>

#include <QDebug>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <iterator>

namespace {

// Milliseconds, as passed to QTimer::start. The single-shot low battery timer speaks its warning
// 15 s after a critical state is applied. Each end of the module's own speech applies the state
// again, so the warning speech itself restarts the count. While the state stays critical, the
// warning repeats every 15 s plus its own length.
constexpr int lowBatteryDelay = 15000;
// Milliseconds between the host reporting that promo media ended and signalPromoStart being
// emitted.
constexpr int promoStartDelay = 100;

// The file a promo name stands for in the folder; empty when it leaves the folder once
// cleaned or is no file there.
QString promoFile(Locations::VelkaronLocations folder, const QString &name)
{
    // Only an existing regular file counts. A directory, a missing entry or an empty path from
    // mediaPath all give an empty string, which checkUrl reads as "not in this folder".
    const QString path = velkaron::mediaPath(folder, name);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

} // namespace

// Called from setBatteryLow and from setTTSProcess when the module's current speech ends. NORMAL
// stops the warning and turns promo back on only if promo_timeout is positive. CRITICAL starts the
// warning and turns promo off, stopping any pending promo tick. Any other state leaves timers and
// promo_enabled as they are.
void VelkaronDialogModulePrivate::applyBatteryState()
{
    if (battery_state == BatteryState::NORMAL) {
        low_battery_timer->stop();
        promo_enabled = promo_timeout > 0;
    } else if (battery_state == BatteryState::CRITICAL) {
        low_battery_timer->start(lowBatteryDelay);
        promo_enabled = false;
        promo_text_timer->stop();
    }
}

// Runs when promo_text_timer fires. Remote speech or a stopped module leaves the timer off.
void VelkaronDialogModule::slotTimerPromoText()
{
    Q_D(VelkaronDialogModule);
    if (d->remote_speech || d->stopped)
        return;
    // Promo is spoken only when it is allowed, not paused and no interaction is going on.
    // Otherwise the branch below rearms the timer to look again one timeout later.
    if (d->promo_enabled && !d->promo_paused && !d->in_interaction) {
        // The end of its speech starts the timer again.
        const ReplicaPtr promo = signalGetReplica(Replica::Promo,
            QVariant::fromValue(DatabaseDefaults::defaultCategory()), true, false,
            d->main_user.info());
        // false keeps current speech from being cut; processReplica queues it behind any replica
        // in progress.
        if (promo)
            processReplica(promo, false);
        return;
    }
    // Looks again later; a timeout of 0 or less switched promotion off.
    if (d->promo_timeout > 0)
        d->startTimer(d->promo_text_timer, d->promo_timeout);
}

// An invalid URL changes nothing, not even promo_media_showing. A valid one first clears the flag,
// so a URL that is not media ends any earlier showing state.
void VelkaronDialogModule::checkUrl(const QUrl &url)
{
    Q_D(VelkaronDialogModule);
    static const QRegularExpression webAddress(QStringLiteral("^(http|https)://"));
    if (!url.isValid())
        return;
    d->promo_media_showing = false;
    const QString text = url.toString();
    // Other names only as files of the two media folders, which the host finds again.
    if (!webAddress.match(text).hasMatch() && promoFile(Locations::Pictures, text).isEmpty()
        && promoFile(Locations::Movies, text).isEmpty())
        return;
    d->promo_media_showing = true;
    velkaron::addLog(QStringLiteral("finded url: '") + text + QLatin1Char('\''));
    // The microphone stays muted while the host shows the media; setPromoFinished ends with the
    // mic-mute slot.
    velkaron::setMicMute(true);
    emit signalPromo(url);
}

void VelkaronDialogModule::setPromoFinished()
{
    Q_D(VelkaronDialogModule);
    // The delayed signalPromoStart is emitted only when checkUrl had accepted media. The single
    // shot is bound to this module, so it is dropped if the module is destroyed within the 100 ms.
    if (d->promo_media_showing) {
        d->promo_media_showing = false;
        QTimer::singleShot(promoStartDelay, this, &VelkaronDialogModule::signalPromoStart);
    }
    // Promo ticks resume only when nothing is speaking, interacting or stopped. Otherwise the end
    // of that speech rearms the timer.
    if (d->promo_enabled && !d->speaking && !d->in_interaction && !d->stopped)
        d->startTimer(d->promo_text_timer, d->promo_timeout);
    slotTimerMicMute();
}

void VelkaronDialogModule::setBatteryLow(const BatteryState &state)
{
    Q_D(VelkaronDialogModule);
    // The state is stored before it is applied, because applyBatteryState reads it from the
    // private data.
    d->battery_state = state;
    d->applyBatteryState();
}

void VelkaronDialogModule::slotTimerLowBattery()
{
    emit signalEyes(Animation::LowBattery);
    // Spoken with a null ID and saving not suppressed; it goes through speakThis like any other
    // speech.
    speakThis(tr("Низкий заряд батареи!"), false, false, ID(0, QUuid()), Replica::DefaultType);
}

QString VelkaronDialogModule::speechLowWiFi() const
{
    static const char *const phrases[] = {
        QT_TR_NOOP("Я бы с удовольствием с Вами поболтал, но из-за медленного интернета, я не "
                   "могу думать."),
        QT_TR_NOOP("Как прикольно, жаль что при отсутствии вай фай сигнала я не могу общаться."),
        QT_TR_NOOP("Здорово, здорово, но лучше пока не торопись. Плохой сигнал, я не смогу с "
                   "тобой поболтать."),
        QT_TR_NOOP("Для ответа на этот вопрос мне необходим вай фай."),
        QT_TR_NOOP("Дорогой друг, приходи попозже, я не могу говорить пока не будет хорошего "
                   "интернета"),
        QT_TR_NOOP("Фая нет вай фая. Пока не появится быстрый интернет, я не смогу тебе ответить"),
        QT_TR_NOOP("Ты дружище мой не ржи, здесь не ловит и три джи. Не могу ответить я, ля ля "
                   "ля. Приходи позже."),
        QT_TR_NOOP("Аппарат вызываемого робота не доступен, потому что нет вай фая."),
        QT_TR_NOOP("Эх, плохой вай фай не позволяет мне ответить на этот вопрос"),
    };
    // QT_TR_NOOP only marks the phrases for translation; tr translates the chosen one at run time.
    // bounded(9) yields 0 to 8, one index for each of the nine phrases.
    return tr(phrases[QRandomGenerator::global()->bounded(int(std::size(phrases)))]);
}

// The engine measures no network itself: the host asks for a phrase when it needs one.
void VelkaronDialogModule::setNetworkPing(const double &)
{ }

void VelkaronDialogModule::setPrintFinish()
{ }

// The constructor connects low_wifi_timer's timeout here, so when it fires nothing happens.
void VelkaronDialogModule::slotTimerLowWiFi()
{ }

void VelkaronDialogModule::timerCheckAnswerResult()
{ }
