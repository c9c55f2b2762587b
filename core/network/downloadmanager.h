#pragma once

#include "velkaron_export.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// Messages of the download manager; written only while its log is enabled.
VELKARON_EXPORT const QLoggingCategory &downloadmanager();

class DownloadManagerPrivate;

/*
 * Downloads a queue of URLs over HTTP, one after another, into files of one output folder
 * (one file per URL, named after the last segment of its path). Runs in the thread of its
 * owner, driven by its event loop.
 *
 * A file appears under its final name only once its download has succeeded and the disk has
 * confirmed its data: data go to a temporary file beside it (one without a name where the file
 * system allows, so that a killed process leaves nothing), so a failed or abandoned download
 * leaves the previous file as it was. A symbolic link in the file's place is never followed:
 * the URL is skipped as one whose file cannot be opened. Only a 200 brings a file: any other
 * final status (a 204, 206 or 304, a 3xx that is not followed, a 102 or 103 that Qt takes for
 * the final one) is a failed download. Every download has a connection of its own, which it asks
 * the server to close and closes itself at its end, saved or not, so that nothing a server sends
 * on it after the answer becomes a later download's file. Bodies are asked for as they are,
 * without content coding, and their length is decided from the head as RFC 9112 does: chunks
 * alone when there is a Transfer-Encoding (a Content-Length beside it is refused), else a
 * Content-Length of one number or a list of the same number (which ends the body once that many
 * bytes are in), else the close. One whose length is not certain, one that ends before its
 * length, or one that the server codes all the same (a content coding, or a transfer coding
 * other than chunked), is a failed download. So is a transfer that brings less than 1 KiB in
 * 30 s, one that from a minute after its first byte of body brings less than 1 KiB a second over
 * the last minute, one that runs longer than 4 hours, one whose write the disk refuses, and one
 * that would leave less than 256 MiB free on the disk of the output folder. Failures are queued
 * again while the budget shared by all URLs lasts (four failures in a row); a missing page (404)
 * counts as done. Failures are told only by the counts and the log. Redirects are followed
 * unless they lead from HTTPS to HTTP.
 */
class VELKARON_EXPORT DownloadManager : public QObject
{
    Q_OBJECT

public:
    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

    // Base URL that append(const QStringList &) puts in front of every name.
    void setUrl(const QString &url);
    // Stores the folder and creates it with every missing parent at once.
    void setOutputDir(const QString &dir);
    // Whether an existing file is downloaded again (true) or counted as done (false).
    void setOverwrite(const bool &overwrite);
    void setEnableLog(const bool &enable);

    // Queues one URL; from idle the queue starts on the next turn of the event loop.
    void append(const QUrl &url);
    // Queues the base URL followed directly by each name. Emits finished() at once when
    // nothing is queued and nothing runs (no base URL, or no names).
    void append(const QStringList &names);

    // The file for a URL: the last segment of its decoded path inside the output folder.
    QString saveFileName(const QUrl &url);

public slots:
    // Empties the queue and aborts the running download, also one whose body is in but has
    // not ended yet (it is neither saved nor counted); countDownloaded() and finished() follow.
    void stop();

signals:
    // Files done and files asked for since construction; each time the manager turns to the
    // next URL, the last time with an empty queue.
    void countDownloaded(int received_files, int total_files);
    // Progress of one file in whole percent (only when the server tells the length), and 100
    // once for an existing file that is kept.
    void fileFinished(QString fileName, int percent);
    // The queue is done and nothing runs.
    void finished();

protected:
    DownloadManager(DownloadManagerPrivate &dd, QObject *parent);

    std::unique_ptr<DownloadManagerPrivate> d_ptr;

private slots:
    void startNextDownload();
    void downloadProgress(qlonglong bytes_received, qlonglong bytes_total);
    void downloadFinished();
    void downloadReadyRead();

private:
    Q_DISABLE_COPY(DownloadManager)
    Q_DECLARE_PRIVATE(DownloadManager)
};
