#pragma once

#include <QProcess>
#include <QString>

namespace velkaron::test {

/*
 * A shell command that runs once the test no longer needs what it cleans up, however the
 * test process ends: a child shell in a session of its own waits for its standard input to
 * close, which happens when run() is called, when the object is destroyed, or when the test
 * process dies (a crash, a kill by the test runner's time-out), and then runs the command.
 * For servers a test starts itself, so that none of them outlives the test.
 */
class ExitCleanup
{
public:
    explicit ExitCleanup(const QString &command);
    ~ExitCleanup();
    ExitCleanup(const ExitCleanup &) = delete;
    ExitCleanup &operator=(const ExitCleanup &) = delete;

    // The shell is waiting: the command will run.
    bool isArmed() const;
    // Runs the command now and waits for it (a minute at the most); later calls do nothing.
    void run();
    // The test cleaned up itself: the command will not run.
    void dismiss();

private:
    QProcess m_shell;
};

} // namespace velkaron::test
