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

    // Failures of other kinds than "cancelled" and "not found" in a row that are queued again.
    static constexpr int retryBudget = 4;

    void startNextDownload();
    void downloadFinished(QNetworkReply *reply);
    void discardOutput();

    Q_DECLARE_PUBLIC(DownloadManager)
};
