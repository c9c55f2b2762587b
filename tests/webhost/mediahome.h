#pragma once

// Sound files in the test's robot home for the names a page gives to play: files it may name,
// and a hidden file, a file outside the home, a link leading out of it, a FIFO without a
// writer and a folder that it must not reach.
//
//     Music/sip/hello.wav              half a second of a tone
//     Music/sip/greetings/welcome.wav  the same
//     .velkaron/secret.wav             hidden
//     ../outside/secret.wav            next to the home
//     Music/sip/outside.wav            a link to ../outside/secret.wav
//     Music/sip/fifo.wav               a FIFO
//     Music/sip/folder.wav             a folder
//
// FifoWatch lets a reader of the FIFO through, so that a test of code that opens it fails
// instead of hanging.

#include "soundserver.h"

#include <qtvelkaron/locations.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaron::test::mediahome {

inline QString home()
{
    return Locations::path(Locations::Home);
}

// Where the console SIP client finds a relative sound file.
inline QString sipFolder()
{
    return Locations::path(Locations::Music) + QStringLiteral("/sip");
}

inline QString outsideFile()
{
    return QFileInfo(home()).absolutePath() + QStringLiteral("/outside/secret.wav");
}

// Makes the files once; false, with a warning, when one could not be made.
inline bool create()
{
    const QString tone = sipFolder() + QStringLiteral("/hello.wav");
    if (QFileInfo::exists(tone))
        return true;
    bool made = QDir().mkpath(sipFolder() + QStringLiteral("/folder.wav")) && makeTone(tone, 0.5);
    for (const QString &copy : {sipFolder() + QStringLiteral("/greetings/welcome.wav"),
             home() + QStringLiteral("/.velkaron/secret.wav"), outsideFile()})
        made = made && QDir().mkpath(QFileInfo(copy).absolutePath()) && QFile::copy(tone, copy);
    made = made && QFile::link(outsideFile(), sipFolder() + QStringLiteral("/outside.wav"))
        && ::mkfifo(QFile::encodeName(sipFolder() + QStringLiteral("/fifo.wav")).constData(), 0600)
            == 0;
    if (!made)
        qWarning() << "the sound files of the robot's home could not be made";
    return made;
}

// While it lives, whoever opens the FIFO for reading is let through at once (a writer opens
// and closes it, so the reader sees its end) and counted.
class FifoWatch
{
public:
    explicit FifoWatch(const QString &path = sipFolder() + QStringLiteral("/fifo.wav"))
        : m_path(QFile::encodeName(path))
        , m_thread([this] { watch(); })
    { }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;

    // How many times a writer found a reader.
    int readers() const { return m_readers; }

private:
    void watch()
    {
        while (!m_stop) {
            // Without a reader this fails at once (ENXIO).
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ++m_readers;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QByteArray m_path;
    std::atomic_bool m_stop {false};
    std::atomic_int m_readers {0};
    std::thread m_thread; // last: it starts once the others are set
};

} // namespace velkaron::test::mediahome
