#pragma once

// Private implementation of FaceRect; not part of the library's API.

#include "facerect.h"

class FaceRectPrivate
{
public:
    virtual ~FaceRectPrivate() = default;
    virtual FaceRectPrivate *clone() const { return new FaceRectPrivate(*this); }

    FaceRect *q_ptr = nullptr;
    qint64 idTrack = -1;
    QRectF rect;

    Q_DECLARE_PUBLIC(FaceRect)
};
