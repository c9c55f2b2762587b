#pragma once

// Media files made by ffmpeg for tests that play them.

#include <QString>
#include <QStringList>

namespace velkaron::test {

// Runs ffmpeg with the input arguments and writes `path` (its format from the suffix,
// overwriting); false, with a warning that holds ffmpeg's output, when it fails.
bool makeMedia(const QStringList &ffmpegArguments, const QString &path);

} // namespace velkaron::test
