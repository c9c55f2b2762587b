/*
 * Sends STOP through the shell command, and starts a shell that sleeps and then sends CONT by
 * itself. resume() kills that shell and sends CONT at once.
 */
#include "serverhang.h"

namespace velkaron::test {

ServerHang::ServerHang(const QString &signalCommand)
    : m_signalCommand(signalCommand)
{ }

ServerHang::~ServerHang()
{
    resume();
}

bool ServerHang::signal(const char *name)
{
    return QProcess::execute(QStringLiteral("sh"),
               {QStringLiteral("-c"), m_signalCommand.arg(QLatin1String(name))})
        == 0;
}

bool ServerHang::start(int longestMs)
{
    // Set before signalling, so a STOP that failed still gets a CONT from resume() or the
    // destructor.
    m_hung = true;
    if (!signal("STOP"))
        return false;
    // Seconds as a fraction: 2500 ms becomes sleep 2.5.
    m_resumer.start(QStringLiteral("sh"),
        {QStringLiteral("-c"),
            QStringLiteral("sleep %1; ").arg(longestMs / 1000.0)
                + m_signalCommand.arg(QLatin1String("CONT"))});
    return m_resumer.waitForStarted(10000);
}

bool ServerHang::resume()
{
    if (!m_hung)
        return true;
    m_hung = false;
    if (m_resumer.state() != QProcess::NotRunning) {
        m_resumer.kill();
        m_resumer.waitForFinished(10000);
    }
    return signal("CONT");
}

} // namespace velkaron::test
