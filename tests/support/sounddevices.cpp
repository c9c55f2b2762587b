/*
 * Creates a null sink and a null source through pactl, named from the tag and the process id. It
 * sets VELKARON_SINK_DEFAULT and VELKARON_SOURCE_DEFAULT only once both have loaded, and the
 * destructor unloads what loaded and removes both variables. NoSoundServer swaps PULSE_SERVER for
 * a socket path that nothing here creates, and puts the old state back when it ends.
 */
#include "sounddevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace velkaron::test {

namespace {

int firstChannelPercent(const QString &side, const QString &device)
{
    QByteArray text;
    if (!pactl({QStringLiteral("get-%1-volume").arg(side), device}, &text))
        return -1;
    // Takes the number before the first "%" that follows a slash: "front-left: 26214 /  40% / ..."
    // gives 40.
    static const QRegularExpression percent(QStringLiteral("/\\s*(\\d+)%"));
    const QRegularExpressionMatch match = percent.match(QString::fromUtf8(text));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

SoundDevices::SoundDevices(const QString &tag)
    : m_sink(QStringLiteral("%1%2_sink").arg(tag).arg(QCoreApplication::applicationPid()))
    , m_source(QStringLiteral("%1%2_source").arg(tag).arg(QCoreApplication::applicationPid()))
{
    // If the source fails after the sink loaded, whatever the sink's load left in m_sinkModule
    // stays, so the destructor still unloads the sink; the variables below are never set in that
    // case.
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + m_sink},
            &m_sinkModule)
        || !pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                      QStringLiteral("source_name=") + m_source},
            &m_sourceModule))
        return;
    qputenv("VELKARON_SINK_DEFAULT", m_sink.toUtf8());
    qputenv("VELKARON_SOURCE_DEFAULT", m_source.toUtf8());
}

SoundDevices::~SoundDevices()
{
    for (const QByteArray &module : {m_sinkModule, m_sourceModule}) {
        if (!module.isEmpty())
            pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)});
    }
    qunsetenv("VELKARON_SINK_DEFAULT");
    qunsetenv("VELKARON_SOURCE_DEFAULT");
}

bool SoundDevices::isReady() const
{
    return !m_sinkModule.isEmpty() && !m_sourceModule.isEmpty();
}

int SoundDevices::sinkVolume() const
{
    return firstChannelPercent(QStringLiteral("sink"), m_sink);
}

int SoundDevices::sourceVolume() const
{
    return firstChannelPercent(QStringLiteral("source"), m_source);
}

bool SoundDevices::setSinkVolume(int percent) const
{
    return pactl({QStringLiteral("set-sink-volume"), m_sink, QStringLiteral("%1%").arg(percent)});
}

bool SoundDevices::setSourceVolume(int percent) const
{
    return pactl(
        {QStringLiteral("set-source-volume"), m_source, QStringLiteral("%1%").arg(percent)});
}

NoSoundServer::NoSoundServer()
    : m_server(qgetenv("PULSE_SERVER"))
    , m_wasSet(qEnvironmentVariableIsSet("PULSE_SERVER"))
{
    const QString socket = QDir::temp().filePath(
        QStringLiteral("velkaron-no-sound-server-%1").arg(QCoreApplication::applicationPid()));
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
}

NoSoundServer::~NoSoundServer()
{
    if (m_wasSet)
        qputenv("PULSE_SERVER", m_server);
    else
        qunsetenv("PULSE_SERVER");
}

} // namespace velkaron::test
