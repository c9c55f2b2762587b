/*
 * Creates a uniquely named camera area sized for frameSize, then writes pattern frames numbered
 * from 1, since index is incremented before each frame.
 */
#include "localarea.h"
#include "testpattern.h"
#include "writerprocess.h"

namespace velkaron::test {

LocalArea::LocalArea(const QString &tag, const QSize &frameSize)
    : frameSize(frameSize)
{
    created = writer.create(uniqueAreaName(tag), CameraWriter::areaSizeFor(frameSize));
}

void LocalArea::writeFrame()
{
    writer.writeFrame(camerawriter::patternFrame(frameSize, ++index));
}

} // namespace velkaron::test
