#pragma once

// Not part of the library's interface: the private part of PlayExternalHandler.

#include "playexternalhandler.h"

#include <QMediaPlayer>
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

    MessageQueueBrocker *brocker = nullptr;
    QMediaPlayer *player = nullptr; // child of the handler
    QMetaObject::Connection errorConnection;

    PlayExternalHandler *q_ptr = nullptr;
};

} // namespace kandril
