/*
 * Runs a throwaway PostgreSQL cluster for tests. The first start makes a temporary folder, arms a
 * clean-up script that stops the server and deletes the folder, writes a random password and runs
 * initdb; every start then runs pg_ctl on a port chosen once. Each server program goes through
 * runServerProgram, which can wrap it in prlimit for a file size limit and in runuser when the
 * test runs as root. hang and resume go through ServerHang with a script that signals the server's
 * processes, and stop and the destructor call resume first.
 */
#include "privatedatabaseserver.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace velkaron::test {

namespace {

// The cluster's superuser name, and also the system user the programs run as under root.
const char serverUser[] = "postgres";

bool runsAsRoot()
{
    return geteuid() == 0;
}

// The newest installed server's programs.
QString serverPrograms()
{
    // Versions sort by number, so 9 comes before 16; a folder name that is not a number counts as
    // 0.
    QStringList versions
        = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
        [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return versions.isEmpty() ? QString()
                              : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

// Asks the system for an unused loopback port, which is released again when the probe goes out of
// scope.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Quotes for a POSIX shell: each ' becomes '\'' inside single quotes, so it's becomes 'it'\''s'.
QString quoted(const QString &text)
{
    QString inner = text;
    return QLatin1Char('\'') + inner.replace(QLatin1Char('\''), QLatin1String("'\\''"))
        + QLatin1Char('\'');
}

/*
 * Shell functions on the server of a data folder: server_pid names the postmaster (none when
 * the server is down), signal_server sends a signal to it and to every process it started.
 */
QString serverFunctions(const QString &dataFolder)
{
    // The first line of postmaster.pid holds the postmaster's PID. In each /proc stat, the text
    // after the last ") " begins with the state and then the parent PID, so matching $2 finds the
    // postmaster's direct children.
    return QStringLiteral("server_pid() { head -n 1 %1/postmaster.pid 2>/dev/null; }\n"
                          "signal_server() {\n"
                          "  sig=$1; pid=$(server_pid); [ -n \"$pid\" ] || return 0\n"
                          "  kill -$sig $pid 2>/dev/null\n"
                          "  for stat in /proc/[0-9]*/stat; do\n"
                          "    read -r line < $stat || continue\n"
                          "    set -- ${line##*) }\n"
                          "    if [ \"$2\" = \"$pid\" ]; then p=${stat%/stat}; kill -$sig "
                          "${p#/proc/} 2>/dev/null; fi\n"
                          "  done 2>/dev/null\n"
                          "  return 0\n"
                          "}\n")
        .arg(quoted(dataFolder));
}

} // namespace

PrivateDatabaseServer::PrivateDatabaseServer() = default;

PrivateDatabaseServer::~PrivateDatabaseServer()
{
    // Processes left hung are resumed before the clean-up script stops the server and deletes the
    // folder.
    resume();
    if (m_cleanup)
        m_cleanup->run();
}

bool PrivateDatabaseServer::fail(const QString &error)
{
    m_error = error;
    return false;
}

QString PrivateDatabaseServer::dataFolder() const
{
    return m_base + QStringLiteral("/data");
}

bool PrivateDatabaseServer::runServerProgram(const QString &program, const QStringList &arguments)
{
    QStringList command {m_bin + QLatin1Char('/') + program};
    command += arguments;
    if (m_fileSizeLimit > 0)
        command = QStringList {QStringLiteral("prlimit"),
                      QStringLiteral("--fsize=%1").arg(m_fileSizeLimit)}
            + command;
    // The wrappers are prepended in this order, so the command becomes runuser -u postgres --
    // prlimit --fsize=N program arguments.
    if (runsAsRoot())
        command = QStringList {QStringLiteral("runuser"), QStringLiteral("-u"),
                      QLatin1String(serverUser), QStringLiteral("--")}
            + command;
    const QString launcher = command.takeFirst();

    QProcess process;
    // The server's user may not enter the test's own folders.
    process.setWorkingDirectory(QStringLiteral("/"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(launcher, command);
    // A server program still running after two minutes is killed and reported as a failure.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(10000);
        return fail(QStringLiteral("%1 did not finish").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QStringLiteral("%1 failed: %2")
                        .arg(program, QString::fromLocal8Bit(process.readAll())));
    return true;
}

bool PrivateDatabaseServer::start(qint64 fileSizeLimit)
{
    // Only the first start builds the cluster; later starts, restart included, reuse the folder,
    // password and port.
    if (m_base.isEmpty()) {
        m_bin = serverPrograms();
        if (m_bin.isEmpty())
            return fail(QStringLiteral("no PostgreSQL server is installed"));
        QTemporaryDir base(QDir::tempPath() + QStringLiteral("/velkaron-postgres-XXXXXX"));
        if (!base.isValid())
            return fail(QStringLiteral("cannot make a folder for the cluster"));
        // The folder has to outlive this QTemporaryDir; the clean-up script deletes it instead.
        base.setAutoRemove(false);
        m_base = base.path();
        // The script sends CONT to a stopped server and asks for an immediate shutdown with QUIT.
        // It then waits up to 20 s (200 × 0.1 s) for postmaster.pid to disappear, kills whatever
        // is left and deletes the base folder.
        m_cleanup = std::make_unique<ExitCleanup>(serverFunctions(dataFolder())
            + QStringLiteral("pid=$(server_pid)\n"
                             "if [ -n \"$pid\" ]; then\n"
                             "  signal_server CONT; kill -QUIT $pid\n"
                             "  i=0; while [ -f %2/postmaster.pid ] && [ $i -lt 200 ]; do\n"
                             "    sleep 0.1; i=$((i+1)); done\n"
                             "  signal_server KILL\n"
                             "fi\n"
                             "rm -rf %1\n")
                  .arg(quoted(m_base), quoted(dataFolder())));
        if (!m_cleanup->isArmed())
            return fail(QStringLiteral("cannot start the cluster's clean-up"));

        // A random password of 32 hex digits, written to a file for initdb's --pwfile.
        m_password = QUuid::createUuid().toString(QUuid::Id128);
        QFile passwordFile(m_base + QStringLiteral("/password"));
        if (!passwordFile.open(QIODevice::WriteOnly)
            || passwordFile.write(m_password.toLatin1()) < 0)
            return fail(QStringLiteral("cannot write %1").arg(passwordFile.fileName()));
        passwordFile.close();
        // Under root the server runs as postgres, which must own the folder and be able to read
        // the password file.
        if (runsAsRoot()) {
            const passwd *user = getpwnam(serverUser);
            if (!user || chown(qPrintable(m_base), user->pw_uid, user->pw_gid) != 0
                || chown(qPrintable(passwordFile.fileName()), user->pw_uid, user->pw_gid) != 0)
                return fail(
                    QStringLiteral("cannot give the cluster's folder to the user postgres"));
        }
        // scram-sha-256 makes the password required; --no-sync and 1 MB WAL segments keep the
        // cluster quick to make and small.
        if (!runServerProgram(QStringLiteral("initdb"),
                {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"),
                    QLatin1String(serverUser), QStringLiteral("-A"),
                    QStringLiteral("scram-sha-256"),
                    QStringLiteral("--pwfile=") + passwordFile.fileName(), QStringLiteral("-E"),
                    QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                    QStringLiteral("--no-sync"), QStringLiteral("--wal-segsize=1")}))
            return false;
        m_port = freePort();
    }
    // Kept so that restart starts the server again under the same limit.
    m_fileSizeLimit = fileSizeLimit;
    m_running = runServerProgram(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
            m_base + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
            QStringLiteral("60"), QStringLiteral("-o"),
            QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                           "-c timezone=UTC")
                .arg(m_port)
                .arg(dataFolder()),
            QStringLiteral("start")});
    return m_running;
}

bool PrivateDatabaseServer::stop()
{
    // A hung server cannot shut down, so it is resumed first; if stop fails, m_running stays true.
    resume();
    if (!runServerProgram(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-w"), QStringLiteral("-t"),
                QStringLiteral("60"), QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("stop")}))
        return false;
    m_running = false;
    return true;
}

bool PrivateDatabaseServer::restart()
{
    return stop() && start(m_fileSizeLimit);
}

void PrivateDatabaseServer::exportEnvironment() const
{
    // Sets the libpq environment of this process, so a client connecting without parameters
    // reaches this server as postgres.
    qputenv("PGHOST", "127.0.0.1");
    qputenv("PGPORT", QByteArray::number(m_port));
    qputenv("PGUSER", serverUser);
    qputenv("PGPASSWORD", m_password.toLatin1());
    qputenv("PGDATABASE", "postgres");
}

bool PrivateDatabaseServer::hang(int longestMs)
{
    // The ServerHang is made once and reused by every later hang.
    if (!m_hang) {
        m_hang = std::make_unique<ServerHang>(
            serverFunctions(dataFolder()) + QStringLiteral("signal_server %1"));
    }
    // The || records the error and still makes hang return false.
    return m_hang->start(longestMs) || fail(QStringLiteral("cannot stop the server's processes"));
}

bool PrivateDatabaseServer::resume()
{
    return !m_hang || m_hang->resume();
}

} // namespace velkaron::test
