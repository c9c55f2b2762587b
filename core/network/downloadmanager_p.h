#pragma once

// Private implementation of DownloadManager; not part of the library's API.

#include "downloadmanager.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

class DownloadManagerPrivate
{
public:
    virtual ~DownloadManagerPrivate() = default;

    QNetworkAccessManager manager;
    QList<QUrl> queue;
    QNetworkReply *currentReply = nullptr;
    // Written beside its target and renamed over it only when the download succeeds;
    // discarded otherwise, also when the manager is destroyed mid-download.
    QSaveFile output;
    QString url;
    QString outputDir = QStringLiteral(".");
    int retries = 0;
    int totalFiles = 0;
    int receivedFiles = 0;
    bool overwrite = true;
    bool enableLog = true;
    DownloadManager *q_ptr = nullptr;

    // The URL as queued, for a retry: a redirected reply reports where it ended.
    QUrl currentUrl;
    // A start is scheduled on the event loop and nothing has taken the queue since.
    bool startPending = false;
    // Bytes of the running download's body, as they came over the wire.
    qint64 received = 0;
    // Why the manager itself ended the running download; empty when stop() did.
    QString failure;

    // Failures of other kinds than "cancelled" and "not found" in a row that are queued again.
    static constexpr int retryBudget = 4;

    void startNextDownload();
    // Saves what the running download holds, or ends it as failed.
    void receive();
    // Ends the running download as a failure for the given reason.
    void fail(const QString &problem);
    void downloadFinished(QNetworkReply *reply);
    void discardOutput();

    Q_DECLARE_PUBLIC(DownloadManager)
};
