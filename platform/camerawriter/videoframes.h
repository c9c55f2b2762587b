#pragma once

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>

namespace camerawriter {

/*
 * The frames of a video file, decoded by ffmpeg to RGB888 at a fixed size and looped for as
 * long as they are read.
 */
class VideoFrames
{
public:
    VideoFrames(const QString &file, const QSize &size);
    ~VideoFrames();

    // Starts the decoder; false with errorString() when it does not run.
    bool start();
    // The next frame; null, with errorString(), when the decoder gave none in time.
    QImage next();
    QString errorString() const;

private:
    QString m_file;
    QSize m_size;
    QProcess m_decoder;
    QString m_error;
};

} // namespace camerawriter
