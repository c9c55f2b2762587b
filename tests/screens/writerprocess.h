#pragma once

// The camera writer program (platform/camerawriter) run by a test, and names for the
// shared-memory areas tests use.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace velkaron::test {

// A name no other test program or run uses: "/vk-test-<pid>-<n>-<tag>".
QString uniqueAreaName(const QString &tag);

// Removes the area if it exists (what a killed writer leaves behind), unless a process this
// program did not start holds it: another run's area stays.
void removeArea(const QString &name);

// Removes its area when it goes, whatever the test left running.
struct AreaGuard
{
    QString name;
    ~AreaGuard() { removeArea(name); }
};

class WriterProcess
{
public:
    WriterProcess() = default;
    ~WriterProcess();
    WriterProcess(const WriterProcess &) = delete;
    WriterProcess &operator=(const WriterProcess &) = delete;

    static QString program();

    // Starts velkaron-camera-writer with these arguments (again, once it has ended) and
    // waits until the area is ready; false (the output says why) when it is not within 10 s,
    // and at once, without a writer, when a process this program did not start holds the
    // area. The writer ends with this program, also with one that is killed, as long as the
    // thread that started it runs.
    bool start(const QStringList &arguments);
    // SIGTERM, SIGKILL or neither, then waits for the end; false when it did not end in 10 s.
    bool terminate();
    bool kill();
    bool waitForExit(int timeoutMs = 10000);

    QProcess &process() { return m_process; }
    // Everything it printed so far.
    QString output();

private:
    QProcess m_process;
    QString m_output;
};

} // namespace velkaron::test
