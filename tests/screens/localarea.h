#pragma once

// A camera area written frame by frame in the test's own process, for exact steps.

#include "camerawriter.h"

#include <QSize>
#include <QString>

namespace velkaron::test {

// An area of a unique name for pictures of one size, written with the writer's test
// picture; removed when it goes.
struct LocalArea
{
    LocalArea(const QString &tag, const QSize &frameSize);

    // The next frame of the test picture, complete with its new stamp.
    void writeFrame();
    QString name() const { return writer.name(); }

    QSize frameSize;
    CameraWriter writer;
    bool created = false;
    quint64 index = 0;
};

} // namespace velkaron::test
