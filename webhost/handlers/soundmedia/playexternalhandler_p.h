#pragma once

// Not part of the library's interface: the private part of PlayExternalHandler.

#include "playexternalhandler.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVariantMap>

namespace kandril {

class PlayExternalHandlerPrivate
{
    Q_DECLARE_PUBLIC(PlayExternalHandler)

public:
    static constexpr int defaultVolume = 60;

    virtual ~PlayExternalHandlerPrivate() = default;

    void connectPlayer();
    void publishStatus(const QVariantMap &attributes);
    void publishError(int error, const QString &description);
    // The medium the page names, as the player gets it: an http(s) address, or a regular
    // file of the robot's home (homeFileToRead). A null URL when refused, with the reason.
    static QUrl medium(const QString &text, QString *refusal);

    MessageQueueBrocker *brocker = nullptr;
    QMediaPlayer *player = nullptr; // child of the handler
    QMetaObject::Connection errorConnection;

    PlayExternalHandler *q_ptr = nullptr;
};

} // namespace kandril
