/*
 * Starts a pulseaudio daemon as a child process, with its home, runtime folder and socket inside a
 * temporary folder, and polls it with pactl until it answers. After the daemon starts, an
 * ExitCleanup and a ServerHang are built around its pid. The destructor ends the hang before
 * stopping the daemon.
 */
#include "privatesoundserver.h"
#include "pactl.h"

#include <QDir>
#include <QThread>

namespace velkaron::test {

PrivateSoundServer::PrivateSoundServer(const QStringList &modules)
    : m_modules(modules)
{ }

PrivateSoundServer::~PrivateSoundServer()
{
    // Destroying the hang sends SIGCONT first; a stopped daemon would not act on SIGTERM.
    m_hang.reset();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(10000);
        }
    }
    if (m_cleanup)
        m_cleanup->dismiss();
}

bool PrivateSoundServer::fail(const QString &error)
{
    m_error = error;
    return false;
}

QByteArray PrivateSoundServer::address() const
{
    return "unix:" + QFile::encodeName(m_folder.filePath(QStringLiteral("native")));
}

bool PrivateSoundServer::start()
{
    if (!m_folder.isValid() || !QDir().mkpath(m_folder.filePath(QStringLiteral("home")))
        || !QDir().mkpath(m_folder.filePath(QStringLiteral("runtime"))))
        return fail(QStringLiteral("cannot make the sound server's folders"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_folder.filePath(QStringLiteral("home")));
    environment.insert(
        QStringLiteral("XDG_RUNTIME_DIR"), m_folder.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    // -n skips the default script and --daemonize=no keeps the daemon a child of m_daemon, so its
    // pid and terminate() reach it. --exit-idle-time=-1 keeps it up without clients.
    QStringList arguments {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
        QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-level=error"),
        QStringLiteral("-L"),
        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=")
            + m_folder.filePath(QStringLiteral("native"))};
    for (const QString &module : m_modules)
        arguments << QStringLiteral("-L") << module;
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.start(QStringLiteral("pulseaudio"), arguments);
    if (!m_daemon.waitForStarted(10000))
        return fail(QStringLiteral("pulseaudio did not start: %1").arg(m_daemon.errorString()));

    const QString pid = QString::number(m_daemon.processId());
    // CONT comes before TERM so that a hung daemon can end; KILL follows a second later.
    m_cleanup = std::make_unique<ExitCleanup>(
        QStringLiteral("kill -CONT %1; kill -TERM %1; sleep 1; kill -KILL %1").arg(pid));
    m_hang = std::make_unique<ServerHang>(QStringLiteral("kill -%1 ") + pid);

    bool answers = false;
    // Up to 200 tries 100 ms apart, about 20 s plus pactl's own time.
    for (int attempt = 0; attempt < 200 && !answers; ++attempt) {
        answers = pactl(
            {QStringLiteral("-s"), QString::fromLocal8Bit(address()), QStringLiteral("info")});
        if (!answers)
            QThread::msleep(100);
    }
    return answers || fail(QStringLiteral("the sound server does not answer"));
}

bool PrivateSoundServer::hang(int longestMs)
{
    // False when start() failed before the hang was set up.
    return m_hang && m_hang->start(longestMs);
}

bool PrivateSoundServer::resume()
{
    return !m_hang || m_hang->resume();
}

} // namespace velkaron::test
