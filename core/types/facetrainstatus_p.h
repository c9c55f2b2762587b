#pragma once

// Private implementation of FaceTrainStatus; not part of the library's API.

#include "facetrainstatus.h"

class FaceTrainStatusPrivate
{
public:
    virtual ~FaceTrainStatusPrivate() = default;
    virtual FaceTrainStatusPrivate *clone() const { return new FaceTrainStatusPrivate(*this); }

    FaceTrainStatus *q_ptr = nullptr;
    FaceTrainStep step = FaceTrainStep(0);
    int cur = 0;
    int max = 0;

    Q_DECLARE_PUBLIC(FaceTrainStatus)
};
