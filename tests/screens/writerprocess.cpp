/*
 * Starts the camera writer program from the test build tree and waits until it reports its
 * shared-memory area as ready, keeping everything it prints in one growing string. start() first
 * checks the area for holders outside this program and refuses when there are any. It then polls
 * the merged output for "ready " until a deadline. terminate(), kill() and the destructor all end
 * in waitForExit(), which drains the output once more. Area names come from uniqueAreaName(), and
 * removeArea() deletes an area only when no foreign holder remains.
 */
#include "writerprocess.h"
#include "areaholders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <boost/interprocess/shared_memory_object.hpp>

namespace velkaron::test {

QString uniqueAreaName(const QString &tag)
{
    // The counter rises with each call, so one run's names differ. For example, pid 4321 and tag
    // "cam" give "/vk-test-4321-1-cam" on the first call and "/vk-test-4321-2-cam" on the second.
    static int counter = 0;
    return QStringLiteral("/vk-test-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(tag);
}

void removeArea(const QString &name)
{
    // The area is removed only when foreignAreaHolders() returns nothing for it.
    if (foreignAreaHolders(name).isEmpty())
        boost::interprocess::shared_memory_object::remove(name.toUtf8().constData());
}

WriterProcess::~WriterProcess()
{
    // If the writer is still running, it is killed and waited for, so it does not outlive this
    // object.
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

QString WriterProcess::program()
{
    return qEnvironmentVariable("VELKARON_TEST_BINARY_DIR")
        + QStringLiteral("/platform/camerawriter/velkaron-camera-writer");
}

bool WriterProcess::start(const QStringList &arguments)
{
    const int option = arguments.indexOf(QStringLiteral("--name"));
    // Without "--name" the area is "ImageSharedMemory". A missing leading slash is added, so "cam"
    // is checked as "/cam", the form uniqueAreaName() produces.
    QString area = option >= 0 ? arguments.value(option + 1) : QStringLiteral("ImageSharedMemory");
    if (!area.startsWith(QLatin1Char('/')))
        area.prepend(QLatin1Char('/'));
    // This assignment also replaces an earlier run's output. An empty holder string starts the new
    // run's output afresh, and a non-empty one becomes the output that explains the refusal.
    m_output = foreignAreaHolders(area);
    if (!m_output.isEmpty())
        return false;
    // Standard error and standard output are merged, so output() finds "ready " on either stream.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program(),
        arguments
            + QStringList {QStringLiteral("--end-with-parent"),
                QString::number(QCoreApplication::applicationPid())});
    // A video's first frame comes from ffmpeg, which a busy machine may keep many seconds.
    const QDeadlineTimer deadline(90000);
    // The loop ends when the deadline passes or the writer exits.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        if (output().contains(QLatin1String("ready ")))
            return true;
        // Each wait lasts at least 1 ms, so an almost expired deadline never turns into a zero
        // wait.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // A last check catches a "ready " that arrived during the final wait or just before the
    // process ended.
    return output().contains(QLatin1String("ready "));
}

bool WriterProcess::terminate()
{
    m_process.terminate();
    return waitForExit();
}

bool WriterProcess::kill()
{
    m_process.kill();
    return waitForExit();
}

bool WriterProcess::waitForExit(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    const bool ended = m_process.waitForFinished(timeoutMs);
    // Whatever is left in the channel is drained into m_output while the process object can still
    // be read.
    output();
    return ended;
}

QString WriterProcess::output()
{
    // Each call appends what is newly readable, so the result is always the whole output so far.
    if (m_process.isOpen())
        m_output += QString::fromLocal8Bit(m_process.readAll());
    return m_output;
}

} // namespace velkaron::test
