#pragma once

// Helpers for tests on the private sound server of the test run, and sounds to play on it.

#include "pactl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velkaron::test {

/*
 * A null source of the test program's own on the sound server, chosen as the robot's
 * microphone through VELKARON_SOURCE_DEFAULT while the object lives (tests run side by side
 * on one server). isValid() is false when the server did not load it.
 */
class OwnMicrophone
{
public:
    explicit OwnMicrophone(const QString &prefix);
    ~OwnMicrophone();
    OwnMicrophone(const OwnMicrophone &) = delete;
    OwnMicrophone &operator=(const OwnMicrophone &) = delete;

    bool isValid() const { return !m_module.isEmpty(); }
    QString name() const { return m_name; }
    // The level in percent as the server reports it; -1 when it cannot be read.
    int level() const;
    bool setLevel(int percent);
    bool isMuted() const;
    bool setMuted(bool muted);

private:
    QString m_name;
    QByteArray m_module;
};

// A sine tone of that many seconds, made by ffmpeg (a WAV file for a .wav path).
bool makeTone(const QString &path, double seconds);

} // namespace velkaron::test
