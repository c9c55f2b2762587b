/*
 * Arms a cleanup command by starting "setsid -w sh -c 'read ignored; <command>'". The read blocks
 * until the shell's standard input closes. run() closes that input and waits, dismiss() kills the
 * shell before it reads, and the destructor calls run().
 */
#include "exitcleanup.h"

namespace velkaron::test {

ExitCleanup::ExitCleanup(const QString &command)
{
    m_shell.setStandardOutputFile(QProcess::nullDevice());
    m_shell.setStandardErrorFile(QProcess::nullDevice());
    // A session of its own: a runner that kills the test's process group leaves it running.
    m_shell.start(QStringLiteral("setsid"),
        {QStringLiteral("-w"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("read ignored; ") + command});
    m_shell.waitForStarted(10000);
}

ExitCleanup::~ExitCleanup()
{
    run();
}

bool ExitCleanup::isArmed() const
{
    return m_shell.state() == QProcess::Running;
}

void ExitCleanup::run()
{
    if (m_shell.state() == QProcess::NotRunning)
        return;
    // Closing the write channel ends the read with end of file, and the command starts.
    m_shell.closeWriteChannel();
    // Because of -w, setsid waits for sh, so this finish means the command has ended.
    if (!m_shell.waitForFinished(60000)) {
        m_shell.kill();
        m_shell.waitForFinished(10000);
    }
}

void ExitCleanup::dismiss()
{
    if (m_shell.state() == QProcess::NotRunning)
        return;
    m_shell.kill();
    m_shell.waitForFinished(10000);
}

} // namespace velkaron::test
