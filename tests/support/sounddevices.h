#pragma once

// Sound devices of one test program's own on the tests' private sound server (tests run side by
// side on it): a null sink and a null source, named by VELKARON_SINK_DEFAULT and
// VELKARON_SOURCE_DEFAULT while they exist, and read and set with pactl, independently of the
// code under test.

#include "pactl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velkaron::test {

class SoundDevices
{
public:
    // Loads the devices "<tag><pid>_sink" and "<tag><pid>_source".
    explicit SoundDevices(const QString &tag);
    ~SoundDevices();
    SoundDevices(const SoundDevices &) = delete;
    SoundDevices &operator=(const SoundDevices &) = delete;

    // Both devices exist and the variables name them.
    bool isReady() const;
    QString sink() const { return m_sink; }
    QString source() const { return m_source; }

    // The level of the first channel in percent, rounded as pactl shows it; -1 when unreadable.
    int sinkVolume() const;
    int sourceVolume() const;
    bool setSinkVolume(int percent) const;
    bool setSourceVolume(int percent) const;

private:
    QString m_sink;
    QString m_source;
    QByteArray m_sinkModule;
    QByteArray m_sourceModule;
};

// Points the sound functions at a server that is not there while it lives.
class NoSoundServer
{
public:
    NoSoundServer();
    ~NoSoundServer();
    NoSoundServer(const NoSoundServer &) = delete;
    NoSoundServer &operator=(const NoSoundServer &) = delete;

private:
    QByteArray m_server;
    bool m_wasSet = false;
};

} // namespace velkaron::test
