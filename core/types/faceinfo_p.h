#pragma once

// Private implementation of FaceInfo; not part of the library's API.

#include "faceinfo.h"

class FaceInfoPrivate
{
public:
    virtual ~FaceInfoPrivate() = default;
    virtual FaceInfoPrivate *clone() const { return new FaceInfoPrivate(*this); }

    // Stores a field's value; every change makes the record non-empty.
    template<typename T>
    void set(T &field, const T &value)
    {
        field = value;
        empty = false;
    }

    FaceInfo *q_ptr = nullptr;
    bool empty = true;
    FaceInfo::Type type = FaceInfo::NoFace;
    bool tracking = false;
    qint64 idTrack = -1;
    qint64 id = -2;
    Gender gender = Gender::Unknown;
    double age = 0.0;
    QString emotion;
    bool fakeFace = false;
    QVector<FaceInfo::FaceScore> matches;

    Q_DECLARE_PUBLIC(FaceInfo)
};
