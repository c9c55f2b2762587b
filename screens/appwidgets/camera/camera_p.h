#pragma once

// Private implementation of Camera; not part of the library's API.

#include "camera.h"
#include "cameraproducer.h"
#include "camerasurface.h"

#include <memory>

class CameraPrivate
{
    Q_DECLARE_PUBLIC(Camera)

public:
    virtual ~CameraPrivate() = default;

    // A child of the camera, deleted by ~Camera before the surface it presents to.
    CameraProducer *producer = nullptr;
    std::unique_ptr<CameraSurface> surface;
    bool open = false;

    Camera *q_ptr = nullptr;
};
