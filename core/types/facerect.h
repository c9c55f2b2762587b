#pragma once

#include "velkaron_export.h"

#include <QDebug>
#include <QRectF>
#include <QSharedPointer>
#include <QVector>

#include <memory>

class FaceRectPrivate;

/*
 * Where a tracked face is on the camera picture. The rectangle is in fractions of the
 * picture; the face panel scales it to its own size.
 */
class VELKARON_EXPORT FaceRect
{
public:
    FaceRect();
    FaceRect(const FaceRect &other);
    FaceRect &operator=(const FaceRect &other);
    ~FaceRect();

    // The face's tracking number; -1 when the face is not tracked.
    qint64 idTrack() const;
    void setIdTrack(const qint64 &idTrack);

    QRectF rect() const;
    void setRect(const QRectF &rect);

protected:
    explicit FaceRect(FaceRectPrivate &dd);

    std::unique_ptr<FaceRectPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FaceRect)
};

using FaceRectPtr = QSharedPointer<FaceRect>;

VELKARON_EXPORT QDebug operator<<(QDebug debug, const FaceRect &faceRect);

Q_DECLARE_METATYPE(FaceRect)
Q_DECLARE_METATYPE(FaceRectPtr)
Q_DECLARE_METATYPE(QVector<FaceRectPtr>)
