/*
 * Loads one null source through pactl for the test program, named from a prefix and the process
 * id, and points VELKARON_SOURCE_DEFAULT at it until the object ends. Its methods read and set the
 * source's volume and mute state with pactl. makeTone() has ffmpeg write a sine tone.
 */
#include "soundserver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace velkaron::test {

OwnMicrophone::OwnMicrophone(const QString &prefix)
    : m_name(prefix + QString::number(QCoreApplication::applicationPid()))
{
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                   QStringLiteral("source_name=") + m_name},
            &m_module))
        m_module.clear();
    qputenv("VELKARON_SOURCE_DEFAULT", m_name.toUtf8());
}

OwnMicrophone::~OwnMicrophone()
{
    qunsetenv("VELKARON_SOURCE_DEFAULT");
    if (isValid())
        pactl({QStringLiteral("unload-module"), QString::fromLatin1(m_module)});
}

int OwnMicrophone::level() const
{
    QByteArray text;
    if (!pactl({QStringLiteral("get-source-volume"), m_name}, &text))
        return -1;
    // "Volume: front-left: 26214 /  40% / ..."
    const QRegularExpressionMatch percent
        = QRegularExpression(QStringLiteral("(\\d+)%")).match(QString::fromLatin1(text));
    return percent.hasMatch() ? percent.captured(1).toInt() : -1;
}

bool OwnMicrophone::setLevel(int percent)
{
    return pactl({QStringLiteral("set-source-volume"), m_name, QStringLiteral("%1%").arg(percent)});
}

bool OwnMicrophone::isMuted() const
{
    QByteArray text;
    return pactl({QStringLiteral("get-source-mute"), m_name}, &text) && text.endsWith("yes");
}

bool OwnMicrophone::setMuted(bool muted)
{
    return pactl({QStringLiteral("set-source-mute"), m_name,
        muted ? QStringLiteral("1") : QStringLiteral("0")});
}

bool makeTone(const QString &path, double seconds)
{
    // ffmpeg chooses the format from the path's extension, and -y overwrites an existing file.
    // QProcess::execute() returns the exit code, and any code other than 0, including a failure to
    // start, gives false.
    return QProcess::execute(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=duration=%1").arg(seconds), path})
        == 0;
}

} // namespace velkaron::test
