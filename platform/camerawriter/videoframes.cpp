#include "videoframes.h"

#include <cstring>

namespace camerawriter {

namespace {

// How long the decoder may take to start and to give a frame: a hung ffmpeg ends the writer,
// a slow one on a busy machine (a minute is seen) must not.
constexpr int decoderTimeoutMs = 60000;

} // namespace

VideoFrames::VideoFrames(const QString &file, const QSize &size)
    : m_file(file)
    , m_size(size)
{
    m_decoder.setProcessChannelMode(QProcess::SeparateChannels);
    m_decoder.setReadChannel(QProcess::StandardOutput);
}

VideoFrames::~VideoFrames()
{
    if (m_decoder.state() != QProcess::NotRunning) {
        m_decoder.kill();
        m_decoder.waitForFinished(decoderTimeoutMs);
    }
}

bool VideoFrames::start()
{
    // The file is one argument of its own, never read by a shell.
    m_decoder.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-nostdin"), QStringLiteral("-stream_loop"), QStringLiteral("-1"),
            QStringLiteral("-i"), m_file, QStringLiteral("-vf"),
            QStringLiteral("scale=%1:%2").arg(m_size.width()).arg(m_size.height()),
            QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!m_decoder.waitForStarted(decoderTimeoutMs)) {
        m_error = m_decoder.errorString();
        return false;
    }
    return true;
}

QImage VideoFrames::next()
{
    const qint64 frameBytes = qint64(m_size.width()) * m_size.height() * 3;
    while (m_decoder.bytesAvailable() < frameBytes) {
        if (!m_decoder.waitForReadyRead(decoderTimeoutMs)) {
            const QByteArray errors = m_decoder.readAllStandardError().trimmed();
            m_error = errors.isEmpty() ? m_decoder.errorString() : QString::fromLocal8Bit(errors);
            return QImage();
        }
    }
    const QByteArray pixels = m_decoder.read(frameBytes);
    QImage frame(m_size, QImage::Format_RGB888);
    const int row = m_size.width() * 3;
    for (int y = 0; y < m_size.height(); ++y)
        std::memcpy(frame.scanLine(y), pixels.constData() + qint64(row) * y, size_t(row));
    return frame;
}

QString VideoFrames::errorString() const
{
    return m_error;
}

} // namespace camerawriter
