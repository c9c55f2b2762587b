#pragma once

// Not part of the library's interface: the private part of FaceRecognizeControlHandler.

#include "facerecognizecontrolhandler.h"
#include <qtappframe/plugininterface.h>

#include <QPointer>
#include <QVariantMap>

namespace kandril {

class FaceRecognizeControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(FaceRecognizeControlHandler)

public:
    virtual ~FaceRecognizeControlHandlerPrivate() = default;

    // Emits the request with the face id under the key, when the message names one.
    void requestForFace(const QVariantMap &attributes, const QString &key,
        void (PluginInterface::*request)(const long long &));
    void sendFrame();

    QPointer<PluginInterface> plugin;
    MessageQueueBrocker *brocker = nullptr;

    FaceRecognizeControlHandler *q_ptr = nullptr;
};

} // namespace kandril
