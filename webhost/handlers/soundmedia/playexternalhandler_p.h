#pragma once

// Not part of the library's interface: the private part of PlayExternalHandler.

#include "playexternalhandler.h"

#include <QFile>
#include <QMediaPlayer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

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
    // file of the robot's home opened where it was checked (openHomeFileToRead). False when
    // refused, with the reason.
    static bool medium(
        const QString &text, QUrl *address, std::unique_ptr<QFile> *file, QString *refusal);

    MessageQueueBrocker *brocker = nullptr;
    QMediaPlayer *player = nullptr; // child of the handler
    QMetaObject::Connection errorConnection;

    PlayExternalHandler *q_ptr = nullptr;
};

} // namespace kandril
