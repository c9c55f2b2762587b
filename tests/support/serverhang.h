#pragma once

#include <QProcess>
#include <QString>

namespace velkaron::test {

/*
 * A server of a test's own made to hang: its processes are stopped (SIGSTOP), so that its
 * connections stay open and nothing is answered. They go on (SIGCONT) at resume(), at the
 * latest after the bound given to start(), so that a wait the test did not expect ends by
 * itself, and when the object is destroyed.
 */
class ServerHang
{
public:
    // A shell command sending the signal named by "%1" (STOP, CONT) to the server's processes.
    explicit ServerHang(const QString &signalCommand);
    ~ServerHang();
    ServerHang(const ServerHang &) = delete;
    ServerHang &operator=(const ServerHang &) = delete;

    bool start(int longestMs);
    // Does nothing when the server does not hang.
    bool resume();

private:
    bool signal(const char *name);

    QString m_signalCommand;
    QProcess m_resumer;
    bool m_hung = false;
};

} // namespace velkaron::test
