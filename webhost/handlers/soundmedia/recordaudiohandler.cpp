/*
 * Runs the recorder program as a child process for each "start" and turns its end into one reply.
 * handle passes the keys to the private start and stop. start refuses while a recording runs,
 * makes the recordings folder and a time-stamped file name, and launches the program with the
 * limit from seconds(). The process's finished signal calls sendRecordInfo, which judges the file
 * by its size and replies with its path or with failure()'s reason. A recorder that cannot start
 * is answered through errorOccurred instead, because no finish follows. The process and the latest
 * file name are the state these steps share.
 */
#include "recordaudiohandler.h"
#include "recordaudiohandler_p.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include <qtvelkaron/locations.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace kandril {

// Example: 2.3 gives 3, 0 gives 0 (no limit), -1 or "abc" give 20, and 1e12 gives the int maximum,
// so the conversion never overflows.
int RecordAudioHandlerPrivate::seconds(const QVariant &timeout)
{
    // Qt would read true as 1 second.
    if (timeout.userType() == QMetaType::Bool || !timeout.canConvert<double>())
        return defaultSeconds;
    bool ok = false;
    const double number = timeout.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return defaultSeconds;
    // Rounded up: arecord takes 0 for "no limit", and the page asked for at least that long.
    return number >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                     : int(std::ceil(number));
}

QString RecordAudioHandlerPrivate::folder()
{
    // The trailing slash lets start append the file name directly.
    return Locations::path(Locations::Music) + QDir::separator() + QStringLiteral("audiomessages/");
}

void RecordAudioHandlerPrivate::connectRecorder()
{
    Q_Q(RecordAudioHandler);
    // Connected with the handler as context, so the lambda goes with the handler; the destructor
    // also disconnects before ending the recorder.
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), q,
        [q] { q->sendRecordInfo(); });
    // Without a start there is no finish either.
    QObject::connect(process, &QProcess::errorOccurred, q, [this](QProcess::ProcessError error) {
        // Only FailedToStart replies here: other errors, such as a crash, are followed by
        // finished, whose sendRecordInfo replies, and a second reply would answer one recording
        // twice.
        if (error == QProcess::FailedToStart)
            reply(QString(),
                QStringLiteral("the recorder \"%1\" could not be started: %2")
                    .arg(program, process->errorString()));
    });
}

void RecordAudioHandlerPrivate::start(const QVariant &timeout)
{
    // Starting counts as running too, so a start during the recorder's launch is refused.
    if (process->state() != QProcess::NotRunning) {
        qCWarning(kandril_debug).noquote()
            << QStringLiteral("RecordAudioHandler: a recording into %1 is running, the new start "
                              "is refused; the running one's reply answers it")
                   .arg(file.fileName());
        return;
    }
    const QString recordings = folder();
    // mkdir makes only the last level and does nothing when the folder exists.
    QDir().mkdir(recordings);
    // The name is set before the start, so failure() and sendRecordInfo judge this recording even
    // if the recorder never writes it.
    file.setFileName(recordings
        + QStringLiteral("record_%1.wav")
              .arg(QDateTime::currentDateTime().toString(
                  QStringLiteral("yyyy-MM-dd_hh:mm:ss.zzz"))));
    // For example: "-d", "20", then the new file's path.
    process->start(program,
        {QStringLiteral("-d"), QString::number(seconds(timeout)), file.fileName()},
        QIODevice::ReadWrite);
}

void RecordAudioHandlerPrivate::stop()
{
    // A recorder still starting has no process to signal yet: without the wait the stop would
    // be lost, and a recording without a limit would never end.
    if (process->state() == QProcess::Starting)
        process->waitForStarted(stopWaitMs);
    // Also returns when waitForStarted gave up, since there is then nothing to stop.
    if (process->state() != QProcess::Running)
        return;
    // terminate lets the recorder close its WAV file. The wait blocks the handler's thread for up
    // to 30 s, and finished then sends the reply.
    process->terminate();
    process->waitForFinished(stopWaitMs);
}

QString RecordAudioHandlerPrivate::failure() const
{
    // An empty name means that no start was ever made.
    if (file.fileName().isEmpty())
        return QStringLiteral("nothing was recorded");
    const QFileInfo recorded(file.fileName());
    // Existence tells an empty recording from one never written.
    QString error = recorded.exists() ? QStringLiteral("the recording holds no sound")
                                      : QStringLiteral("no recording was written");
    // The recorder's last words say why.
    const QStringList said = QString::fromLocal8Bit(process->readAllStandardError())
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only the last non-empty line of the recorder's error output is appended, as in "no recording
    // was written: <that line>".
    if (!said.isEmpty())
        error += QStringLiteral(": ") + said.constLast().trimmed();
    return error;
}

void RecordAudioHandlerPrivate::reply(const QString &recording, const QString &error)
{
    // "file" is always present, empty on failure.
    QVariantMap attributes {{QStringLiteral("file"), recording}};
    if (!error.isEmpty()) {
        attributes.insert(QStringLiteral("error"), error);
        qCWarning(kandril_debug).noquote() << "RecordAudioHandler:" << error;
    }
    brocker->publish(Message(constants::RECORD_AUDIO_RESPONSE, attributes));
}

RecordAudioHandler::RecordAudioHandler(MessageQueueBrocker *brocker)
    : RecordAudioHandler(*new RecordAudioHandlerPrivate)
{
    Q_D(RecordAudioHandler);
    d->brocker = brocker;
    // A child of the handler's QObject base, so it is deleted with the handler after the
    // destructor's body has ended it.
    d->process = new QProcess(this);
    d->connectRecorder();
}

RecordAudioHandler::RecordAudioHandler(RecordAudioHandlerPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

// Disconnected first: the recorder's end reaches nobody.
RecordAudioHandler::~RecordAudioHandler()
{
    Q_D(RecordAudioHandler);
    // Disconnected before the terminate, so the finish triggers no sendRecordInfo.
    QObject::disconnect(d->process, nullptr, this, nullptr);
    if (d->process->state() == QProcess::NotRunning)
        return;
    d->process->terminate();
    // kill follows only a failed 30-s wait, and the final wait uses Qt's default timeout.
    if (!d->process->waitForFinished(RecordAudioHandlerPrivate::stopWaitMs)) {
        d->process->kill();
        d->process->waitForFinished();
    }
}

QString RecordAudioHandler::topic() const
{
    return constants::RECORD_AUDIO_REQUEST;
}

void RecordAudioHandler::handle(Message message)
{
    Q_D(RecordAudioHandler);
    qCDebug(kandril_debug).noquote() << handlerLogLine("RecordAudioHandler", message);
    const QVariantMap attributes = message.attributes();
    // Both keys may come in one message: start runs first, then stop waits for the launch and ends
    // it at once.
    if (attributes.contains(QStringLiteral("start")))
        d->start(attributes.value(QStringLiteral("timeout")));
    if (attributes.contains(QStringLiteral("stop")))
        d->stop();
}

void RecordAudioHandler::sendRecordInfo()
{
    Q_D(RecordAudioHandler);
    const QFileInfo recorded(d->file.fileName());
    // More than 44 bytes is required: a 44-byte file is only a header and gets the failure reply.
    if (!d->file.fileName().isEmpty() && recorded.isFile()
        && recorded.size() > RecordAudioHandlerPrivate::wavHeaderSize)
        d->reply(recorded.absoluteFilePath(), QString());
    else
        d->reply(QString(), d->failure());
}

} // namespace kandril
