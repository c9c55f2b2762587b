#pragma once

#include "exitcleanup.h"
#include "serverhang.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace velkaron::test {

/*
 * A PostgreSQL cluster of one test's own, for what must not happen to the run's shared server:
 * a restart, a stop, a hang (every process of the server stopped) or a full disk. It listens
 * on 127.0.0.1 on a free port and wants a password; initdb and the server run as the user
 * "postgres" when the test runs as root. The cluster is stopped and removed when the object
 * is destroyed, or by an ExitCleanup should the test process die first.
 *
 *     PrivateDatabaseServer m_server;   // declared before a TestDatabase on it
 *     QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
 *     m_server.exportEnvironment();     // TestDatabase::create() then uses it
 */
class PrivateDatabaseServer
{
public:
    PrivateDatabaseServer();
    ~PrivateDatabaseServer();
    PrivateDatabaseServer(const PrivateDatabaseServer &) = delete;
    PrivateDatabaseServer &operator=(const PrivateDatabaseServer &) = delete;

    /*
     * Creates the cluster on the first call and starts the server. With a file size limit
     * no file of the server grows beyond that many bytes: writing past it fails as on a full
     * disk (the limit holds from this start on; the write-ahead log comes in 1 MiB segments,
     * so a limit of a few MiB leaves the server working).
     */
    bool start(qint64 fileSizeLimit = 0);
    bool stop();
    bool restart();
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    QString password() const { return m_password; }
    // Points PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE of this process at the server.
    void exportEnvironment() const;

    /*
     * Stops every process of the server (SIGSTOP): connections stay open and nothing is
     * answered. The server goes on by itself after `longestMs`, so that a wait the test did
     * not expect ends too, or at resume().
     */
    bool hang(int longestMs);
    bool resume();

private:
    bool fail(const QString &error);
    // Runs a program of the server's installation as the server's user; false with the
    // reason and its output when it fails.
    bool runServerProgram(const QString &program, const QStringList &arguments);
    QString dataFolder() const;

    QString m_base;
    QString m_bin;
    quint16 m_port = 0;
    QString m_password;
    qint64 m_fileSizeLimit = 0;
    bool m_running = false;
    QString m_error;
    std::unique_ptr<ExitCleanup> m_cleanup;
    std::unique_ptr<ServerHang> m_hang;
};

} // namespace velkaron::test
