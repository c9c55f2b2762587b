#include "consoleclientstandin.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>

namespace velkaron::test {

QString standInToolsDir()
{
    return qEnvironmentVariable("VELKARON_TEST_BINARY_DIR") + QStringLiteral("/platform/tools/bin");
}

void putStandInsOnPath()
{
    // The lambda runs once per process, so the folder is put before PATH only once, however often
    // this is called.
    static const bool done = [] {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(standInToolsDir()) + ':' + path);
        return true;
    }();
    Q_UNUSED(done)
}

ConsoleClientStandIn::ConsoleClientStandIn(const QByteArray &scenario)
{
    QFile file(m_dir.filePath(QStringLiteral("scenario.json")));
    // If the file cannot be opened, nothing is written.
    if (file.open(QIODevice::WriteOnly))
        file.write(scenario);
}

void ConsoleClientStandIn::install() const
{
    qputenv("VELKARON_LINPHONEC_SCRIPT",
        QFile::encodeName(m_dir.filePath(QStringLiteral("scenario.json"))));
    qputenv("VELKARON_LINPHONEC_RECORD", QFile::encodeName(recordPath()));
}

QString ConsoleClientStandIn::recordPath() const
{
    return m_dir.filePath(QStringLiteral("record"));
}

QByteArray ConsoleClientStandIn::record() const
{
    QFile file(recordPath());
    // A record that does not exist yet reads as empty, so commands() and pids() return empty
    // lists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> ConsoleClientStandIn::commands() const
{
    QList<QByteArray> lines;
    const QByteArray all = record();
    int from = 0;
    while (from < all.size()) {
        const int end = all.indexOf('\n', from);
        // Each line keeps its '\n', and a last line without one runs to the end. For example,
        // "a\n#start 42\nb" gives "a\n", "#start" and "b".
        QByteArray line = all.mid(from, end < 0 ? -1 : end - from + 1);
        from = end < 0 ? all.size() : end + 1;
        if (line.startsWith("#start "))
            line = QByteArrayLiteral("#start");
        lines.append(line);
    }
    return lines;
}

QList<qint64> ConsoleClientStandIn::pids() const
{
    QList<qint64> ids;
    for (const QByteArray &line : record().split('\n')) {
        if (line.startsWith("#start "))
            ids.append(line.mid(7).toLongLong());
    }
    return ids;
}

bool ConsoleClientStandIn::waitFor(const QByteArray &line, int count, int timeoutMs) const
{
    // Whole recorded lines are compared, line end included, so `line` must carry its '\n'; the
    // exception is "#start", which has none.
    return QTest::qWaitFor([&] { return commands().count(line) >= count; }, timeoutMs);
}

bool processExists(qint64 pid)
{
    // Signal 0 only probes whether the process exists. EPERM means it exists but belongs to
    // someone this process may not signal.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool hasChildProcess()
{
    // Looks without reaping; fails with ECHILD when there is no child at all.
    siginfo_t info {};
    // WNOWAIT leaves an ended child unreaped, so its zombie stays for its real parent to collect.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

} // namespace velkaron::test
