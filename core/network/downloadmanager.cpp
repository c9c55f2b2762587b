#include "downloadmanager.h"
#include "downloadmanager_p.h"
#include "writesignalguard.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <sys/statvfs.h>

Q_LOGGING_CATEGORY(downloadmanager, "downloadmanager")

namespace {

// A name that would make the target the output folder itself or its parent.
bool isFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

constexpr qint64 noLength = -1;

// How the body of a 200 ends, decided as RFC 9112 (section 6.3) decides it, in its order. A
// Transfer-Encoding decides alone: its codings must be chunked, once, which ends the body by
// its last chunk; a Content-Length beside it, whatever it says, leaves two lengths, one of
// which a party on the way may take for the other's (a smuggled or split message), so the
// reply is refused. Without a Transfer-Encoding, a Content-Length is the length when it is one
// number, or a list of the same number (the header sent more than once comes as a list); any
// other value is refused. Without either, the body ends when the server closes the connection.
struct BodyLength
{
    // Announced by Content-Length; noLength for chunks or the close.
    qint64 length = noLength;
    // Why the body's end cannot be told; empty when it can.
    QString refusal;
};

BodyLength bodyLength(QNetworkReply *reply)
{
    BodyLength body;
    const bool hasLength = reply->hasRawHeader("Content-Length");
    if (reply->hasRawHeader("Transfer-Encoding")) {
        const QByteArray transfer = reply->rawHeader("Transfer-Encoding");
        if (hasLength) {
            body.refusal = QStringLiteral("Refused a body with Transfer-Encoding \"%1\" and "
                                          "Content-Length \"%2\": its length is not certain")
                               .arg(QString::fromLatin1(transfer),
                                   QString::fromLatin1(reply->rawHeader("Content-Length")));
            return body;
        }
        // Chunks are the one transfer coding that Qt takes off itself; it passes any other,
        // and chunks twice, on as the body.
        int codings = 0;
        bool chunked = false;
        for (const QByteArray &name : transfer.split(',')) {
            const QByteArray trimmed = name.trimmed();
            if (trimmed.isEmpty())
                continue;
            ++codings;
            chunked = trimmed.compare("chunked", Qt::CaseInsensitive) == 0;
        }
        if (codings != 1 || !chunked) {
            body.refusal = QStringLiteral(
                "Refused a body with Transfer-Encoding \"%1\": only chunked is understood")
                               .arg(QString::fromLatin1(transfer.trimmed()));
        }
        return body;
    }
    if (!hasLength)
        return body;
    const QByteArray value = reply->rawHeader("Content-Length");
    for (const QByteArray &item : value.split(',')) {
        const QByteArray number = item.trimmed();
        bool ok = !number.isEmpty();
        for (const char c : number)
            ok = ok && c >= '0' && c <= '9';
        const qint64 length = ok ? number.toLongLong(&ok) : 0;
        if (!ok || (body.length != noLength && length != body.length)) {
            body.length = noLength;
            body.refusal
                = QStringLiteral("Refused a body whose Content-Length \"%1\" is not one number")
                      .arg(QString::fromLatin1(value));
            return body;
        }
        body.length = length;
    }
    return body;
}

// Why the reply, whatever its bytes, is not the file. Only a 200 brings the whole file: a 204
// or 304 has no body, a 206 a part of it, and any other status something else (a redirect
// that Qt follows never ends a download). Then the body's end must be certain. The body is
// asked for as it is, so that its bytes are the file and its length can be checked: a coded
// body would have to be decoded, and a stream cut inside its coding could not be told from a
// whole one.
QString refusal(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        return QStringLiteral("Refused status %1 %2: only 200 brings the whole file")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    }
    const BodyLength body = bodyLength(reply);
    if (!body.refusal.isEmpty())
        return body.refusal;
    const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed();
    if (!coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0) {
        return QStringLiteral(
            "Refused a body with Content-Encoding \"%1\": only identity was asked for")
            .arg(QString::fromLatin1(coding));
    }
    return QString();
}

// The length announced as a list of equal numbers, which Qt does not trust: it reads such a
// body until the server closes the connection, so the download must end itself once the
// length is in. -1 for one number (or none).
qint64 listedLength(QNetworkReply *reply)
{
    if (reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        return noLength;
    return bodyLength(reply).length;
}

// Qt may finish a reply whose connection closed mid-body as if it were complete: the body must
// have the length the server announced.
QString missingBytes(QNetworkReply *reply, qint64 received)
{
    const qint64 length = bodyLength(reply).length;
    if (length == noLength || received == length)
        return QString();
    return QStringLiteral("Connection closed after %1 of %2 bytes").arg(received).arg(length);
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
    // Ten looks a window (or a grace, when shorter): a download that falls behind fails within
    // a tenth of it.
    d->rateCheck.setInterval(qMax(1, qMin(d->limits.rateGraceMs, d->limits.rateWindowMs) / 10));
    connect(&d->rateCheck, &QTimer::timeout, this, [d] {
        if (d->currentReply)
            d->checkRate();
    });
    d->durationDeadline.setSingleShot(true);
    // A coarse timer may run out a twentieth early.
    d->durationDeadline.setTimerType(Qt::PreciseTimer);
    d->durationDeadline.setInterval(d->limits.maximumDurationMs);
    connect(&d->durationDeadline, &QTimer::timeout, this, [d] {
        if (d->currentReply) {
            d->fail(QStringLiteral("Took too long: a download may take at most %1 s")
                        .arg(d->limits.maximumDurationMs / 1000.0));
        }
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
        // Cancelled, whatever end was on its way.
        d->failure.clear();
        d->bodyComplete = false;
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
    emit fileFinished(d->target.path(), percent);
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
        const QFileInfo existing(path);

        QString problem;
        if (!isFileName(name)) {
            problem = QStringLiteral("The URL names no file");
        } else if (existing.exists() && !existing.isFile()) {
            problem = QStringLiteral("Not a file");
        } else if (existing.exists() && !overwrite) {
            ++receivedFiles;
            emit q->fileFinished(path, 100);
            continue;
        } else {
            problem = target.open(path, output);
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
        // The connection ends with the download (below); the server may close it first.
        request.setRawHeader("Connection", "close");
        request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        currentUrl = next;
        received = 0;
        receivedAtDeadline = 0;
        stallDeadline.start();
        running.start();
        rateSamples.clear();
        lastArrival = {0, 0};
        firstByteMs = -1;
        rateCheck.start();
        durationDeadline.start();
        currentReply = manager.get(request);
        // Qt reads no further ahead of the disk than this: a fast body waits in the network.
        currentReply->setReadBufferSize(readBufferSize);
        QObject::connect(
            currentReply, &QNetworkReply::downloadProgress, q, &DownloadManager::downloadProgress);
        QObject::connect(
            currentReply, &QNetworkReply::finished, q, &DownloadManager::downloadFinished);
        QObject::connect(
            currentReply, &QNetworkReply::readyRead, q, &DownloadManager::downloadReadyRead);
        // The body's end is decided by the head: a body whose end cannot be told is refused
        // before any of it comes (kept alive, it might never end), and a listed length of
        // nothing brings no data to end on.
        QObject::connect(
            currentReply, &QNetworkReply::metaDataChanged, q, [this, reply = currentReply] {
                if (reply != currentReply
                    || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                    return;
                const QString problem = refusal(reply);
                if (!problem.isEmpty())
                    fail(problem);
                else if (listedLength(reply) == 0)
                    completeListedLength();
            });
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
        problem = save(bodyPart(data));
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    if (!data.isEmpty())
        noteArrival();
    const qint64 listed = listedLength(currentReply);
    if (listed >= 0 && received == listed) {
        completeListedLength();
        return;
    }
    if (received - receivedAtDeadline >= stallBytes) {
        receivedAtDeadline = received;
        stallDeadline.start();
    }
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

QByteArray DownloadManagerPrivate::bodyPart(const QByteArray &data) const
{
    // As with one number: what comes after the announced length is no part of the body.
    const qint64 listed = listedLength(currentReply);
    return listed >= 0 && received + data.size() > listed ? data.left(int(listed - received))
                                                          : data;
}

void DownloadManagerPrivate::fail(const QString &problem)
{
    if (!failure.isEmpty() || bodyComplete)
        return;
    failure = problem;
    endSoon();
}

void DownloadManagerPrivate::completeListedLength()
{
    if (!failure.isEmpty() || bodyComplete)
        return;
    bodyComplete = true;
    endSoon();
}

void DownloadManagerPrivate::endSoon()
{
    Q_Q(DownloadManager);
    stallDeadline.stop();
    rateCheck.stop();
    durationDeadline.stop();
    // Nothing more of the reply counts. It is deleted, not aborted: an error of its own that
    // Qt has already under way (the server closed the connection, say) would come on the
    // aborted reply as a second one, and Qt warns of that. Deleting it closes a connection
    // kept alive, on which Qt would read on.
    currentReply->disconnect(q);
    QMetaObject::invokeMethod(
        q,
        [this, reply = QPointer<QNetworkReply>(currentReply)] {
            if (reply && reply == currentReply)
                downloadFinished(reply);
        },
        Qt::QueuedConnection);
}

void DownloadManagerPrivate::noteArrival()
{
    const qint64 now = running.elapsed();
    lastArrival = {now, received};
    if (firstByteMs < 0)
        firstByteMs = now;
    // Enough to find an arrival about a window old; every arrival of a fast body would be
    // thousands a second.
    if (rateSamples.isEmpty() || now - rateSamples.last().elapsedMs >= rateCheck.interval())
        rateSamples.append(lastArrival);
}

void DownloadManagerPrivate::checkRate()
{
    const qint64 now = running.elapsed();
    if (firstByteMs < 0 || now - firstByteMs < limits.rateGraceMs)
        return;
    while (rateSamples.size() > 1 && rateSamples.at(1).elapsedMs <= now - limits.rateWindowMs)
        rateSamples.removeFirst();
    // From an arrival to the latest one, so that neither how the body is cut into pieces nor
    // when the last look came counts; the bytes of the first arrival came before the span.
    // Nothing after it: the whole time since is empty.
    const RateSample &from = rateSamples.first();
    const qint64 bytes = lastArrival.received - from.received;
    const qint64 span = bytes > 0 ? lastArrival.elapsedMs - from.elapsedMs : now - from.elapsedMs;
    if (bytes * 1000 >= limits.minimumRate * (span - rateAllowanceMs))
        return;
    fail(QStringLiteral("Too slow: %1 bytes came in the last %2 s, less than %3 bytes a second")
             .arg(bytes)
             .arg(span / 1000.0)
             .arg(limits.minimumRate));
}

void DownloadManagerPrivate::downloadFinished(QNetworkReply *reply)
{
    const QString name = QFileInfo(target.path()).fileName();
    QString problem = failure;
    failure.clear();
    // Whole, though the reply runs on: nothing of it after the announced length counts.
    const bool complete = bodyComplete;
    bodyComplete = false;
    const bool cancelled
        = problem.isEmpty() && !complete && reply->error() == QNetworkReply::OperationCanceledError;
    if (problem.isEmpty() && !complete && reply->error() != QNetworkReply::NoError)
        problem = reply->errorString();
    if (problem.isEmpty())
        problem = refusal(reply);
    if (problem.isEmpty() && !complete)
        problem = save(bodyPart(reply->readAll()));
    if (problem.isEmpty())
        problem = missingBytes(reply, received);
    if (problem.isEmpty())
        problem = target.commit(output);
    const bool saved = problem.isEmpty();
    if (!saved)
        target.discard(output);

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

    // Whatever is left on the connection, or comes on it later (the real answer after a 102 or
    // 103 that Qt took for the final one, the rest of a refused body, a redirect or a whole
    // answer sent after the saved one), Qt would read as the answer to the next request it
    // sends there: no connection serves a later download. Qt closes the connection of a reply
    // deleted before its end by itself, but keeps one whose reply it has read to what it took
    // for the end.
    manager.clearConnectionCache();
    reply->deleteLater();
    currentReply = nullptr;
    stallDeadline.stop();
    rateCheck.stop();
    durationDeadline.stop();
    startNextDownload();
}
