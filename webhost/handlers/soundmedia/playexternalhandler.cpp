/*
 * Plays a page-given http, https or local file address through a QMediaPlayer owned by the handler
 * and reports the player's changes as status messages. A message may carry "url", which is
 * checked, opened and started with a volume, and "stop". A refused address becomes a ResourceError
 * status and never reaches the player. Status and state changes arrive in the handler's thread,
 * and errors arrive directly in the player's thread.
 */
#include "playexternalhandler.h"
#include "playexternalhandler_p.h"

#include "homefiles.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "volumepercent.h"
#include <qtvelkaron/escapedforlog.h>
#include <qtvelkaronwidgets/playedfile.h>

#include <QMetaEnum>

namespace kandril {

namespace {

// The single-key attribute map that every status message starts from.
QVariantMap status(const char *text)
{
    return {{QStringLiteral("status"), QLatin1String(text)}};
}

} // namespace

void PlayExternalHandlerPrivate::connectPlayer()
{
    Q_Q(PlayExternalHandler);
    QObject::connect(
        player, &QMediaPlayer::mediaStatusChanged, q, [this](QMediaPlayer::MediaStatus media) {
            // Only the end of media is reported; other media statuses are ignored.
            if (media == QMediaPlayer::EndOfMedia)
                publishStatus(status("EndOfMedia"));
        });
    QObject::connect(player, &QMediaPlayer::stateChanged, q, [this](QMediaPlayer::State state) {
        // The paused state is not reported.
        if (state == QMediaPlayer::PlayingState)
            publishStatus(status("PlayingState"));
        else if (state == QMediaPlayer::StoppedState)
            publishStatus(status("StoppedState"));
    });
    // Directly, in whichever thread the player reports from.
    errorConnection = QObject::connect(
        player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), player,
        [this](QMediaPlayer::Error error) {
            const QString text = player->errorString();
            // Declared with Q_ENUMS: known to the meta-object by name only.
            const QMetaObject &meta = QMediaPlayer::staticMetaObject;
            // The player's text may name the page's file.
            qDebug().noquote() << "QMediaPlayer::Error"
                               << meta.enumerator(meta.indexOfEnumerator("Error")).valueToKey(error)
                               << velkaron::debugFormForLog(text);
            publishError(error, text);
        },
        Qt::DirectConnection);
}

void PlayExternalHandlerPrivate::publishStatus(const QVariantMap &attributes)
{
    brocker->publish(Message(constants::PLAY_STATUS, attributes));
}

void PlayExternalHandlerPrivate::publishError(int error, const QString &description)
{
    // Yields {"status": "error", "error": code, "error_description": text} on the same topic as
    // ordinary statuses.
    QVariantMap attributes = status("error");
    attributes.insert(QStringLiteral("error"), error);
    attributes.insert(QStringLiteral("error_description"), description);
    publishStatus(attributes);
}

bool PlayExternalHandlerPrivate::medium(
    const QString &text, QUrl *address, std::unique_ptr<QFile> *file, QString *refusal)
{
    // A text that does not parse has no scheme and falls through to the last refusal. So does a
    // bare name like "song.mp3", which is not a local file URL.
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.isValid() ? url.scheme() : QString();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!url.host().isEmpty()) {
            *address = url;
            return true;
        }
        *refusal = QStringLiteral("an address without a host");
        return false;
    }
    // Opened where it was checked: a name the player opened itself could have become a FIFO
    // without a writer meanwhile, which blocks the player's opening for good.
    if (url.isLocalFile()) {
        *file = openHomeFileToRead(url.toLocalFile(), refusal);
        // A null file makes the medium refused.
        return *file != nullptr;
    }
    *refusal = QStringLiteral("only http, https and file URLs are played");
    return false;
}

PlayExternalHandler::PlayExternalHandler(MessageQueueBrocker *brocker)
    : PlayExternalHandler(*new PlayExternalHandlerPrivate)
{
    Q_D(PlayExternalHandler);
    d->brocker = brocker;
    // The player is parented to the handler, which deletes it.
    d->player = new QMediaPlayer(this);
    d->connectPlayer();
}

PlayExternalHandler::PlayExternalHandler(PlayExternalHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

// The broker may be deleting its handlers: the player's last signals reach nobody.
PlayExternalHandler::~PlayExternalHandler()
{
    Q_D(PlayExternalHandler);
    // The direct error connection has the player as its context, so it is cut through its own
    // handle. Then every player-to-handler connection goes, and only then stop(), whose state
    // change would otherwise publish through a broker that may be gone.
    QObject::disconnect(d->errorConnection);
    QObject::disconnect(d->player, nullptr, this, nullptr);
    d->player->stop();
}

QString PlayExternalHandler::topic() const
{
    return constants::PLAY_EXTERNAL;
}

void PlayExternalHandler::handle(Message message)
{
    Q_D(PlayExternalHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("PlayExternalHandler", message);
    const QVariantMap attributes = message.attributes();
    // The url is handled before stop, so a message with both starts playback and then stops it.
    if (attributes.contains(QStringLiteral("url"))) {
        QString refusal;
        QUrl address;
        std::unique_ptr<QFile> file;
        if (!d->medium(
                attributes.value(QStringLiteral("url")).toString(), &address, &file, &refusal)) {
            const QString description = QStringLiteral("refused: %1").arg(refusal);
            qCWarning(kandril_debug).noquote()
                << QStringLiteral("PlayExternalHandler: \"url\" %1").arg(description);
            // A refusal goes out as a ResourceError status, such as "refused: an address without a
            // host", and the player is left as it was.
            d->publishError(QMediaPlayer::ResourceError, description);
        } else {
            // An opened file is handed over to the player; an address is passed as it stands.
            if (file)
                velkaron::playOpenedFile(d->player, std::move(file));
            else
                velkaron::playAddress(d->player, address);
            // A volume of "150" gives 100 and "abc" gives 0; without the key, defaultVolume is
            // used.
            d->player->setVolume(attributes.contains(QStringLiteral("volume"))
                    ? volumePercent(attributes.value(QStringLiteral("volume")))
                    : PlayExternalHandlerPrivate::defaultVolume);
            d->player->play();
        }
    }
    if (attributes.contains(QStringLiteral("stop")))
        d->player->stop();
}

} // namespace kandril
