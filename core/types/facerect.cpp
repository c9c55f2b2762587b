/*
 * FaceRect holds a track number and a rectangle in a privately owned FaceRectPrivate that every
 * copy clones, so copies never share state. The setters store values as given, without range
 * checks.
 */
#include "facerect.h"
#include "facerect_p.h"

FaceRect::FaceRect()
    : FaceRect(*new FaceRectPrivate)
{
}

FaceRect::FaceRect(FaceRectPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

FaceRect::FaceRect(const FaceRect &other)
    : FaceRect(*other.d_func()->clone())
{
}

FaceRect &FaceRect::operator=(const FaceRect &other)
{
    if (this != &other) {
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

FaceRect::~FaceRect() = default;

qint64 FaceRect::idTrack() const
{
    return d_func()->idTrack;
}

void FaceRect::setIdTrack(const qint64 &idTrack)
{
    d_func()->idTrack = idTrack;
}

QRectF FaceRect::rect() const
{
    return d_func()->rect;
}

void FaceRect::setRect(const QRectF &rect)
{
    d_func()->rect = rect;
}

QDebug operator<<(QDebug debug, const FaceRect &faceRect)
{
    // Quoting and spacing stay as the caller set them, and the rectangle is printed in QRectF's
    // own debug form.
    debug << "track:" << faceRect.idTrack() << "\n"
          << "rect" << faceRect.rect() << "\n";
    return debug;
}
