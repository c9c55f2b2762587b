/*
 * Keeps a table of named child scenarios, filled by static registrations before main() runs, and
 * starts this same executable with "--child <name>" to run one of them. runChild() waits for the
 * child and collects its exit status, exit code and both output streams. startChild() and
 * waitForOutput() let a test follow a child that is still running. runChildFromCommandLine() is
 * the child's side: it hands argv to the registered function.
 */
#include "childprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>

#include <cstring>

namespace velkaron::test {

namespace {

QHash<QString, ChildScenario> &scenarios()
{
    // A function-local static is built on first use, so registrations from other translation units
    // find it even during static initialization.
    static QHash<QString, ChildScenario> table;
    return table;
}

QString selfPath()
{
    // Works before and without a QCoreApplication.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace

bool registerChild(const char *name, ChildScenario scenario)
{
    scenarios().insert(QString::fromLatin1(name), std::move(scenario));
    // The true result lets the macro use the registration to initialize a static bool.
    return true;
}

ChildResult runChild(const QString &name, const QStringList &arguments,
                     const QProcessEnvironment &environment, int timeoutMs)
{
    ChildResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(selfPath(), QStringList{QStringLiteral("--child"), name} + arguments);
    // A child that never starts leaves the default result: finished false and exit code -1.
    if (!process.waitForStarted(timeoutMs))
        return result;
    // The finish gets a full timeout of its own, so the whole call can take up to twice timeoutMs.
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        // A child that overran is killed and given up to 5 s to end before its status and output
        // are read.
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

bool startChild(QProcess &process, const QString &name, const QStringList &arguments,
                int timeoutMs)
{
    process.start(selfPath(), QStringList{QStringLiteral("--child"), name} + arguments);
    return process.waitForStarted(timeoutMs);
}

bool waitForOutput(QProcess &process, const QByteArray &text, QByteArray *output, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    *output += process.readAllStandardOutput();
    while (!output->contains(text)) {
        if (process.state() != QProcess::Running || deadline.hasExpired())
            return false;
        // Each wait lasts from 1 to 1000 ms, so the state and the deadline are checked at least
        // once a second. With 2500 ms left, the wait is 1000 ms.
        process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
        *output += process.readAllStandardOutput();
    }
    return true;
}

int runChildFromCommandLine(int argc, char **argv)
{
    // -1 tells VELKARON_TEST_MAIN to run the tests as usual.
    if (argc < 3 || std::strcmp(argv[1], "--child") != 0)
        return -1;
    const auto scenario = scenarios().constFind(QString::fromLocal8Bit(argv[2]));
    if (scenario == scenarios().constEnd()) {
        std::fprintf(stderr, "no child scenario named %s\n", argv[2]);
        // An unknown name is reported on standard error and exits with 125.
        return 125;
    }
    // The scenario sees its own arguments after the name.
    return (*scenario)(argc - 2, argv + 2);
}

} // namespace velkaron::test
