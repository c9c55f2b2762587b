/*
 * Runs the SMTP script under Python as a child process. start() passes it the mode, the
 * credentials given to the constructor and a path for its event file in the object's temporary
 * folder, then waits for its first output line, "PORT <n>". stop() ends the process, and events()
 * parses that file.
 */
#include "smtpserver.h"

#include <QFile>
#include <QJsonDocument>

namespace velkaron::test {

namespace {

QString python()
{
    // Debian's interpreter, which has the aiosmtpd package.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

} // namespace

bool SmtpServer::start(const QString &mode, const QString &certificate, const QString &key)
{
    m_events = m_folder.filePath(QStringLiteral("events.jsonl"));
    QStringList arguments {QString::fromLocal8Bit(qgetenv("VELKARON_TEST_SOURCE_DIR"))
            + QStringLiteral("/tests/support/smtpserver.py"),
        QStringLiteral("--mode"), mode, QStringLiteral("--events"), m_events,
        QStringLiteral("--user"), m_user, QStringLiteral("--password"), m_password,
        QStringLiteral("--lifetime"), QStringLiteral("240")};
    if (!certificate.isEmpty())
        arguments << QStringLiteral("--cert") << certificate << QStringLiteral("--key") << key;
    // The script's errors go straight to the test's own error output, while its standard output
    // stays readable here for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python(), arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // Each wait allows up to 15 seconds more, and a partial line keeps the loop waiting until its
    // newline arrives.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(15000))
            return false;
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT "))
        return false;
    // "PORT 2525" gives 2525. Text that is not a number gives 0, which makes start() return false.
    m_port = line.mid(5).toInt();
    return m_port > 0;
}

void SmtpServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QList<QJsonObject> SmtpServer::events(const QString &kind) const
{
    QList<QJsonObject> list;
    QFile file(m_events);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    // Reads the whole file on every call. Lines that are not a JSON object, such as the empty text
    // after the last newline, give an empty object and are skipped.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (!event.isEmpty() && (kind.isEmpty() || event.value(QStringLiteral("event")) == kind))
            list.append(event);
    }
    return list;
}

} // namespace velkaron::test
