#include "downloadmanager.h"
#include "downloadmanager_p.h"
#include "writesignalguard.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <limits>

#include <sys/statvfs.h>

Q_LOGGING_CATEGORY(downloadmanager, "downloadmanager")

namespace {

// A name that would make the target the output folder itself or its parent.
bool isFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

// Why the reply, whatever its bytes, is not the file. Only a 200 brings the whole file: a 204
// or 304 has no body, a 206 a part of it, and any other status something else (a redirect
// that Qt follows never ends a download). The body is asked for as it is, so that its bytes
// are the file and its length can be checked: a coded body would have to be decoded, and a
// stream cut inside its coding could not be told from a whole one. Chunks are the one
// transfer coding that Qt takes off itself; it passes any other on as the body.
QString refusal(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        return QStringLiteral("Refused status %1 %2: only 200 brings the whole file")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    }
    const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed();
    if (!coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0) {
        return QStringLiteral(
            "Refused a body with Content-Encoding \"%1\": only identity was asked for")
            .arg(QString::fromLatin1(coding));
    }
    const QByteArray transfer = reply->rawHeader("Transfer-Encoding");
    for (const QByteArray &name : transfer.split(',')) {
        const QByteArray trimmed = name.trimmed();
        if (!trimmed.isEmpty() && trimmed.compare("chunked", Qt::CaseInsensitive) != 0) {
            return QStringLiteral(
                "Refused a body with Transfer-Encoding \"%1\": only chunked is understood")
                .arg(QString::fromLatin1(transfer.trimmed()));
        }
    }
    return QString();
}

// Qt may finish a reply whose connection closed mid-body as if it were complete: the body must
// have the length the server announced.
QString missingBytes(QNetworkReply *reply, qint64 received)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || received == length.toLongLong())
        return QString();
    return QStringLiteral("Connection closed after %1 of %2 bytes")
        .arg(received)
        .arg(length.toLongLong());
}

} // namespace

DownloadManagerPrivate::DownloadManagerPrivate(const Limits &limits)
    : limits(limits)
{ }

DownloadManager::DownloadManager(QObject *parent)
    : DownloadManager(*new DownloadManagerPrivate, parent)
{ }

DownloadManager::DownloadManager(DownloadManagerPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    Q_D(DownloadManager);
    d->q_ptr = this;
    d->stallDeadline.setSingleShot(true);
    d->stallDeadline.setInterval(d->limits.stallWindowMs);
    connect(&d->stallDeadline, &QTimer::timeout, this, [d] {
        if (d->currentReply) {
            d->fail(QStringLiteral("Stalled: less than %1 bytes came in %2 s")
                        .arg(DownloadManagerPrivate::stallBytes)
                        .arg(d->limits.stallWindowMs / 1000.0));
        }
    });
    d->rateDeadline.setSingleShot(true);
    connect(&d->rateDeadline, &QTimer::timeout, this, [d] {
        if (d->currentReply)
            d->holdRate();
    });
}

DownloadManager::~DownloadManager()
{
    Q_D(DownloadManager);
    // The reply dies with the network access manager; nothing of it may reach this object
    // while it is being torn down.
    if (d->currentReply)
        d->currentReply->disconnect(this);
}

void DownloadManager::setUrl(const QString &url)
{
    d_func()->url = url;
}

void DownloadManager::setOutputDir(const QString &dir)
{
    d_func()->outputDir = dir;
    QDir().mkpath(dir);
}

void DownloadManager::setOverwrite(const bool &overwrite)
{
    d_func()->overwrite = overwrite;
}

void DownloadManager::setEnableLog(const bool &enable)
{
    d_func()->enableLog = enable;
}

void DownloadManager::append(const QUrl &url)
{
    Q_D(DownloadManager);
    ++d->totalFiles;
    d->retries = 0;
    if (d->queue.isEmpty() && !d->currentReply && !d->startPending) {
        d->startPending = true;
        QTimer::singleShot(0, this, [d] {
            if (d->startPending)
                d->startNextDownload();
        });
    }
    d->queue.append(url);
}

void DownloadManager::append(const QStringList &names)
{
    Q_D(DownloadManager);
    if (!d->url.isEmpty()) {
        for (const QString &name : names)
            append(QUrl::fromEncoded((d->url + name).toLocal8Bit(), QUrl::TolerantMode));
    }
    if (d->queue.isEmpty() && !d->currentReply)
        emit finished();
}

QString DownloadManager::saveFileName(const QUrl &url)
{
    Q_D(const DownloadManager);
    const QString name = QFileInfo(url.path(QUrl::FullyDecoded)).fileName();
    if (d->outputDir.isEmpty() || d->outputDir.endsWith(QLatin1Char('/')))
        return d->outputDir + name;
    return d->outputDir + QLatin1Char('/') + name;
}

void DownloadManager::stop()
{
    Q_D(DownloadManager);
    d->queue.clear();
    if (QNetworkReply *reply = d->currentReply) {
        // Cancelled, whatever failure was on its way.
        d->failure.clear();
        reply->abort();
        // A reply that failed reports to nobody: it ends here, cancelled, and the end that
        // its failure queued finds it gone.
        if (reply == d->currentReply)
            d->downloadFinished(reply);
    }
}

void DownloadManager::startNextDownload()
{
    d_func()->startNextDownload();
}

void DownloadManager::downloadProgress(qlonglong bytes_received, qlonglong bytes_total)
{
    Q_D(DownloadManager);
    // At its end a reply of unknown length reports what it received as its total: only a
    // length that the server gave counts. A reply that is refused brings no part of the file.
    if (sender() != d->currentReply || bytes_total <= 0
        || !d->currentReply->header(QNetworkRequest::ContentLengthHeader).isValid()
        || !refusal(d->currentReply).isEmpty()) {
        return;
    }
    const int percent = int(qMin<qlonglong>(100, bytes_received * 100 / bytes_total));
    emit fileFinished(d->output.fileName(), percent);
}

void DownloadManager::downloadFinished()
{
    Q_D(DownloadManager);
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply && reply == d->currentReply)
        d->downloadFinished(reply);
}

void DownloadManager::downloadReadyRead()
{
    Q_D(DownloadManager);
    if (sender() == d->currentReply)
        d->receive();
}

void DownloadManagerPrivate::startNextDownload()
{
    Q_Q(DownloadManager);
    if (currentReply)
        return;
    // Turning to the next URL is a loop: a long run of kept or unopenable files must not
    // deepen the stack.
    for (;;) {
        startPending = false;
        emit q->countDownloaded(receivedFiles, totalFiles);
        // A receiver may have started a download meanwhile (append from a signal).
        if (currentReply)
            return;
        if (queue.isEmpty()) {
            emit q->finished();
            return;
        }

        const QUrl next = queue.takeFirst();
        const QString path = q->saveFileName(next);
        const QString name = QFileInfo(path).fileName();
        const QFileInfo target(path);

        QString problem;
        if (!isFileName(name)) {
            problem = QStringLiteral("The URL names no file");
        } else if (target.exists() && !target.isFile()) {
            problem = QStringLiteral("Not a file");
        } else if (target.exists() && !overwrite) {
            ++receivedFiles;
            emit q->fileFinished(path, 100);
            continue;
        } else {
            output.setFileName(path);
            // Unbuffered: a write the disk refuses fails at once, not at a later flush.
            if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                problem = output.errorString();
        }
        if (!output.isOpen()) {
            if (enableLog) {
                qCWarning(downloadmanager).noquote()
                    << QStringLiteral("Problem opening save file '%1' for download '%2': %3")
                           .arg(name, QString::fromLatin1(next.toEncoded(QUrl::FullyEncoded)),
                               problem);
            }
            continue;
        }

        QNetworkRequest request(next);
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        currentUrl = next;
        received = 0;
        receivedAtDeadline = 0;
        stallDeadline.start();
        running.start();
        rateDeadline.start(limits.rateGraceMs);
        currentReply = manager.get(request);
        // Qt reads no further ahead of the disk than this: a fast body waits in the network.
        currentReply->setReadBufferSize(readBufferSize);
        QObject::connect(
            currentReply, &QNetworkReply::downloadProgress, q, &DownloadManager::downloadProgress);
        QObject::connect(
            currentReply, &QNetworkReply::finished, q, &DownloadManager::downloadFinished);
        QObject::connect(
            currentReply, &QNetworkReply::readyRead, q, &DownloadManager::downloadReadyRead);
        if (enableLog) {
            qCInfo(downloadmanager).noquote() << QStringLiteral("Start downloading:") + name;
        }
        return;
    }
}

void DownloadManagerPrivate::receive()
{
    const QByteArray data = currentReply->readAll();
    // An error page is no part of the file; the reply ends with its error.
    if (currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
        return;
    QString problem = refusal(currentReply);
    if (problem.isEmpty())
        problem = save(data);
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    if (received - receivedAtDeadline >= stallBytes) {
        receivedAtDeadline = received;
        stallDeadline.start();
    }
    holdRate();
}

QString DownloadManagerPrivate::save(const QByteArray &data)
{
    if (data.isEmpty())
        return QString();
    struct statvfs disk;
    if (fstatvfs(output.handle(), &disk) == 0
        && qint64(disk.f_bavail) * qint64(disk.f_frsize) - data.size() < limits.diskReserve) {
        return QStringLiteral("Not enough free disk space: %1 bytes must stay free")
            .arg(limits.diskReserve);
    }
    // Beyond the file-size limit the write fails rather than ending the process.
    const velkaron::WriteSignalGuard signalGuard;
    // A short write is followed by one more, which names the error.
    for (qint64 done = 0; done < data.size();) {
        const qint64 written = output.write(data.constData() + done, data.size() - done);
        if (written <= 0)
            return output.errorString();
        done += written;
    }
    received += data.size();
    return QString();
}

void DownloadManagerPrivate::fail(const QString &problem)
{
    Q_Q(DownloadManager);
    if (!failure.isEmpty())
        return;
    failure = problem;
    stallDeadline.stop();
    rateDeadline.stop();
    // Nothing more of the reply counts. It is deleted, not aborted: an error of its own that
    // Qt has already under way (the server closed the connection, say) would come on the
    // aborted reply as a second one, and Qt warns of that.
    currentReply->disconnect(q);
    QMetaObject::invokeMethod(
        q,
        [this, reply = QPointer<QNetworkReply>(currentReply)] {
            if (reply && reply == currentReply)
                downloadFinished(reply);
        },
        Qt::QueuedConnection);
}

void DownloadManagerPrivate::holdRate()
{
    const qint64 earnedMs = received * 1000 / limits.minimumRate;
    const qint64 left = qMax<qint64>(limits.rateGraceMs, earnedMs) - running.elapsed();
    if (left > 0) {
        rateDeadline.start(int(qMin<qint64>(left, std::numeric_limits<int>::max())));
        return;
    }
    fail(QStringLiteral("Too slow: %1 bytes came in %2 s, less than %3 bytes a second")
             .arg(received)
             .arg(running.elapsed() / 1000)
             .arg(limits.minimumRate));
}

void DownloadManagerPrivate::downloadFinished(QNetworkReply *reply)
{
    const QString name = QFileInfo(output.fileName()).fileName();
    QString problem = failure;
    failure.clear();
    const bool cancelled
        = problem.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError;
    if (problem.isEmpty() && reply->error() != QNetworkReply::NoError)
        problem = reply->errorString();
    if (problem.isEmpty())
        problem = refusal(reply);
    if (problem.isEmpty())
        problem = save(reply->readAll());
    if (problem.isEmpty())
        problem = missingBytes(reply, received);
    if (problem.isEmpty() && !output.commit())
        problem = output.errorString();
    const bool saved = problem.isEmpty();
    if (!saved)
        discardOutput();

    if (saved) {
        if (enableLog)
            qCInfo(downloadmanager).noquote() << QStringLiteral("Successful download file ") + name;
        retries = 0;
        ++receivedFiles;
    } else {
        if (enableLog)
            qCInfo(downloadmanager).noquote() << QStringLiteral("Download error:") + problem;
        if (reply->error() == QNetworkReply::ContentNotFoundError)
            ++receivedFiles;
        else if (!cancelled && ++retries <= retryBudget)
            queue.append(currentUrl);
    }

    reply->deleteLater();
    currentReply = nullptr;
    stallDeadline.stop();
    rateDeadline.stop();
    startNextDownload();
}

void DownloadManagerPrivate::discardOutput()
{
    if (output.isOpen()) {
        output.cancelWriting();
        output.commit();
    }
}
