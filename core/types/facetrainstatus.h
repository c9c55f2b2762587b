#pragma once

#include "velkaron_export.h"

#include <QMetaType>

#include <memory>

// A step of adding a face to the recognition base. The numbers come from the host and are
// passed on unchanged; the system names none of them.
enum FaceTrainStep : qint32 {};

class FaceTrainStatusPrivate;

// Progress of adding a new face to the recognition base.
class VELKARON_EXPORT FaceTrainStatus
{
public:
    FaceTrainStatus();
    FaceTrainStatus(const FaceTrainStatus &other);
    FaceTrainStatus &operator=(const FaceTrainStatus &other);
    ~FaceTrainStatus();

    void load(const FaceTrainStep &step, const int &cur, const int &max);

    FaceTrainStep step() const;
    int cur() const;
    int max() const;

protected:
    explicit FaceTrainStatus(FaceTrainStatusPrivate &dd);

    std::unique_ptr<FaceTrainStatusPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FaceTrainStatus)
};

Q_DECLARE_METATYPE(FaceTrainStatus)
