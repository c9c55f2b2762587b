#pragma once

// Not part of the library's interface: the private part of CameraControlHandler.

#include "cameracontrolhandler.h"
#include <qtappframewidgets/camera.h>

#include <QVariantMap>

#include <memory>

namespace kandril {

class CameraControlHandlerPrivate
{
    Q_DECLARE_PUBLIC(CameraControlHandler)

public:
    virtual ~CameraControlHandlerPrivate() = default;

    void startCamera() const;
    void makePhoto() const;
    // Saves the picture as a new file; its path, or an empty text when it was not saved.
    static QString savePhoto(const QPixmap &picture);
    void reply(const QVariantMap &attributes) const;

    PluginInterface *plugin = nullptr;
    MessageQueueBrocker *brocker = nullptr;
    std::unique_ptr<Camera> camera;

    CameraControlHandler *q_ptr = nullptr;
};

} // namespace kandril
