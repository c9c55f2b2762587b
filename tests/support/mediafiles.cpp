/*
 * Makes a media file for a test by running ffmpeg quietly and overwriting, with the output path as
 * the last argument; a failure is logged together with ffmpeg's merged output.
 */
#include "mediafiles.h"

#include <QDebug>
#include <QProcess>

namespace velkaron::test {

bool makeMedia(const QStringList &ffmpegArguments, const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
            QStringLiteral("error"), QStringLiteral("-y")}
            + ffmpegArguments + QStringList {path});
    // A run still going after 60 s counts as a failure too.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning() << "ffmpeg failed for" << path << ffmpeg.readAll();
        return false;
    }
    return true;
}

} // namespace velkaron::test
