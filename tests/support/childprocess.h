#pragma once

// Runs parts of a test in a child process: for code that keeps process-wide state (the
// folder table, the logger, the database records are built once per process) and for code
// that must be watched from outside (a fatal message, a crash, standard error).
//
// A test program declares scenarios with VELKARON_TEST_CHILD and uses VELKARON_TEST_MAIN in
// place of QTEST_MAIN; runChild() then starts the same program with "--child <name>".

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>

namespace velkaron::test {

struct ChildResult
{
    bool finished = false;      // false when the child timed out and was killed
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

using ChildScenario = std::function<int(int argc, char **argv)>;

bool registerChild(const char *name, ChildScenario scenario);

// Starts this program as "--child <name> <arguments...>" with the given environment. A child
// that has not ended within the time is killed; a sanitized child that connects to a server
// takes tens of seconds to start and end on a busy machine.
ChildResult runChild(const QString &name, const QStringList &arguments = {},
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                     int timeoutMs = 120000);

// Starts this program as "--child <name> <arguments...>" in `process`, for a test that watches
// the child while it runs (and may kill it). False when it did not start within the time.
bool startChild(QProcess &process, const QString &name, const QStringList &arguments = {},
                int timeoutMs = 120000);

// Reads the running child's standard output until it holds `text`; false when the child ended
// first or the time ran out. What it read is in *output.
bool waitForOutput(QProcess &process, const QByteArray &text, QByteArray *output,
                   int timeoutMs = 120000);

// Runs the scenario named on the command line; -1 when this process is not a child.
int runChildFromCommandLine(int argc, char **argv);

} // namespace velkaron::test

// VELKARON_TEST_CHILD(name) { ... return exitCode; }  with argc and argv in scope.
#define VELKARON_TEST_CHILD(name)                                                        \
    static int velkaronChild_##name(int argc, char **argv);                              \
    static const bool velkaronChildRegistered_##name =                                   \
        velkaron::test::registerChild(#name, velkaronChild_##name);                      \
    static int velkaronChild_##name([[maybe_unused]] int argc, [[maybe_unused]] char **argv)

#define VELKARON_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char *argv[])                                                     \
    {                                                                                    \
        const int childExit = velkaron::test::runChildFromCommandLine(argc, argv);       \
        if (childExit >= 0)                                                              \
            return childExit;                                                            \
        QTEST_MAIN_IMPL(TestObject)                                                      \
    }
