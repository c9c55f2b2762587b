/*
 * FaceTrainStatus carries one progress report in a privately owned FaceTrainStatusPrivate that
 * every copy clones. load() is the only member that changes it, and the getters only read.
 */
#include "facetrainstatus.h"
#include "facetrainstatus_p.h"

FaceTrainStatus::FaceTrainStatus()
    : FaceTrainStatus(*new FaceTrainStatusPrivate)
{
}

FaceTrainStatus::FaceTrainStatus(FaceTrainStatusPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

FaceTrainStatus::FaceTrainStatus(const FaceTrainStatus &other)
    : FaceTrainStatus(*other.d_func()->clone())
{
}

FaceTrainStatus &FaceTrainStatus::operator=(const FaceTrainStatus &other)
{
    if (this != &other) {
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

FaceTrainStatus::~FaceTrainStatus() = default;

// All three values are replaced together and stored unchecked. Nothing ties cur to max, so a
// report with cur above max, or with max of zero, is kept as given.
void FaceTrainStatus::load(const FaceTrainStep &step, const int &cur, const int &max)
{
    Q_D(FaceTrainStatus);
    d->step = step;
    d->cur = cur;
    d->max = max;
}

FaceTrainStep FaceTrainStatus::step() const
{
    return d_func()->step;
}

int FaceTrainStatus::cur() const
{
    return d_func()->cur;
}

int FaceTrainStatus::max() const
{
    return d_func()->max;
}
