#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kandril {

class MessageQueueBrocker;
class PlayExternalHandlerPrivate;

/*
 * "system.play.external": the page plays a medium on a media player of the handler's own.
 * "url" (parsed tolerantly) replaces what was playing and starts it at "volume" (0..100, 60
 * when missing); then "stop" stops the player. The player's progress reaches the page on
 * "system.play.status" as {"status": "PlayingState"}, "EndOfMedia" and "StoppedState", and
 * its errors as {"status": "error", "error": the QMediaPlayer::Error number,
 * "error_description": its text}.
 *
 * The page names http and https addresses, and file: URLs of readable regular files of the
 * robot's home, without hidden or ".." components and not leading out of the home by a link
 * (openHomeFileToRead); the player reads such a file as it was opened and checked, and opens
 * nothing by name. Any other "url" (another scheme, a path without one, a FIFO, a folder, a
 * missing file) is refused before the player sees it: the player goes on as it was, the page
 * gets {"status": "error", "error": 1 (QMediaPlayer::ResourceError), "error_description":
 * "refused: " and the reason} and the log a warning.
 *
 * The player is a child of the QObject base; the handler's destruction stops it without
 * publishing anything.
 */
class KANDRIL_EXPORT PlayExternalHandler : public MessageHandler, public QObject
{
public:
    explicit PlayExternalHandler(MessageQueueBrocker *brocker);
    ~PlayExternalHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit PlayExternalHandler(PlayExternalHandlerPrivate &dd);

    std::unique_ptr<PlayExternalHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PlayExternalHandler)
};

} // namespace kandril
