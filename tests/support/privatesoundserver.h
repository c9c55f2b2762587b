#pragma once

#include "exitcleanup.h"
#include "serverhang.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace velkaron::test {

/*
 * A pulseaudio daemon of one test's own, for what must not happen to the run's shared sound
 * server: a server without devices, or one that hangs. It listens on a socket in a temporary
 * folder, with anonymous access, and loads the given modules besides; it is stopped when the
 * object is destroyed, or by an ExitCleanup should the test process die first.
 *
 *     PrivateSoundServer server({"module-null-source source_name=mic"});
 *     QVERIFY2(server.start(), qPrintable(server.errorString()));
 *     qputenv("PULSE_SERVER", server.address());
 */
class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(const QStringList &modules = {});
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // Starts the daemon and waits until it answers.
    bool start();
    QString errorString() const { return m_error; }
    // The server's address, as PULSE_SERVER takes it.
    QByteArray address() const;

    // Stops the daemon's process (SIGSTOP) until resume(), for `longestMs` at the most.
    bool hang(int longestMs);
    bool resume();

private:
    bool fail(const QString &error);

    QStringList m_modules;
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_error;
    std::unique_ptr<ExitCleanup> m_cleanup;
    std::unique_ptr<ServerHang> m_hang;
};

} // namespace velkaron::test
