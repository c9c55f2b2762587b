#include "downloadmanager.h"
#include "downloadmanager_p.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QTimer>

Q_LOGGING_CATEGORY(downloadmanager, "downloadmanager")

namespace {

// A name that would make the target the output folder itself or its parent.
bool isFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

DownloadManager::DownloadManager(QObject *parent)
    : DownloadManager(*new DownloadManagerPrivate, parent)
{ }

DownloadManager::DownloadManager(DownloadManagerPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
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
    if (d->currentReply)
        d->currentReply->abort();
}

void DownloadManager::startNextDownload()
{
    d_func()->startNextDownload();
}

void DownloadManager::downloadProgress(qlonglong bytes_received, qlonglong bytes_total)
{
    Q_D(DownloadManager);
    // At its end a reply of unknown length reports what it received as its total: only a
    // length that the server gave counts.
    if (sender() != d->currentReply || bytes_total <= 0
        || !d->currentReply->header(QNetworkRequest::ContentLengthHeader).isValid()) {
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
        d->output.write(d->currentReply->readAll());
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
            if (!output.open(QIODevice::WriteOnly))
                problem = output.errorString();
        }
        if (!problem.isNull()) {
            if (enableLog) {
                qCWarning(downloadmanager).noquote()
                    << QStringLiteral("Problem opening save file '%1' for download '%2': %3")
                           .arg(name, QString::fromLatin1(next.toEncoded(QUrl::FullyEncoded)),
                               problem);
            }
            continue;
        }

        QNetworkRequest request(next);
        request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        currentUrl = next;
        currentReply = manager.get(request);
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

void DownloadManagerPrivate::downloadFinished(QNetworkReply *reply)
{
    const QString name = QFileInfo(output.fileName()).fileName();
    bool failed = reply->error() != QNetworkReply::NoError;
    if (failed) {
        if (enableLog)
            qCInfo(downloadmanager).noquote()
                << QStringLiteral("Download error:") + reply->errorString();
        discardOutput();
    } else {
        output.write(reply->readAll());
        // The rename over the target, or an earlier write, may fail: then nothing was saved.
        if (!output.commit()) {
            failed = true;
            if (enableLog)
                qCInfo(downloadmanager).noquote()
                    << QStringLiteral("Download error:") + output.errorString();
        }
    }

    if (!failed) {
        if (enableLog)
            qCInfo(downloadmanager).noquote() << QStringLiteral("Successful download file ") + name;
        retries = 0;
        ++receivedFiles;
    } else if (reply->error() == QNetworkReply::ContentNotFoundError) {
        ++receivedFiles;
    } else if (reply->error() != QNetworkReply::OperationCanceledError
        && ++retries <= retryBudget) {
        queue.append(currentUrl);
    }

    reply->deleteLater();
    currentReply = nullptr;
    startNextDownload();
}

void DownloadManagerPrivate::discardOutput()
{
    if (output.isOpen()) {
        output.cancelWriting();
        output.commit();
    }
}
