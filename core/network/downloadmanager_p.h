#pragma once

// Private implementation of DownloadManager; not part of the library's API.

#include "downloadmanager.h"

#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

class DownloadManagerPrivate
{
public:
    // How much a download may cost the robot before it fails. Tests shorten them; the robot
    // uses the defaults.
    struct Limits
    {
        // A transfer that brings less than stallBytes within this time (nothing at all, or a
        // trickle) has stalled.
        int stallWindowMs = 30000;
        // The bound on every transfer, however it trickles: once the grace is over, it must
        // have brought minimumRate bytes for each second it has run, so that the queue moves
        // on.
        int rateGraceMs = 60000;
        qint64 minimumRate = 1024;
        // What downloads leave free on the disk of their folder, for the robot's logs and
        // data: a body that never ends, or a file that does not fit, fails before the disk is
        // full.
        qint64 diskReserve = 256 * 1024 * 1024;
    };

    DownloadManagerPrivate() = default;
    explicit DownloadManagerPrivate(const Limits &limits);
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
    // Bytes of the running download's body saved so far: as they came over the wire, since
    // no content coding is accepted.
    qint64 received = 0;
    // Runs out when the running download brings less than stallBytes in the stall window;
    // restarted, with received noted, each time it has brought them.
    QTimer stallDeadline;
    qint64 receivedAtDeadline = 0;
    // Runs out when the running download falls behind the minimum average rate; each byte
    // saved moves it on.
    QTimer rateDeadline;
    QElapsedTimer running;
    // Why the manager itself ended the running download; empty when stop() did.
    QString failure;

    const Limits limits {};

    // Failures of other kinds than "cancelled" and "not found" in a row that are queued again.
    static constexpr int retryBudget = 4;
    static constexpr qint64 stallBytes = 1024;
    static constexpr qint64 readBufferSize = 1024 * 1024;

    void startNextDownload();
    // Saves what the running download holds, or ends it as failed.
    void receive();
    // Writes a piece of the body; the reason when the disk does not take it whole, or when
    // it would leave less than the reserve free.
    QString save(const QByteArray &data);
    // Ends the running download as a failure for the given reason on the next turn of the
    // event loop, not inside the reply's own signals; nothing of the reply counts meanwhile.
    void fail(const QString &problem);
    // Moves the rate deadline on to the time that the bytes received so far have earned, or
    // fails the download once that time has passed.
    void holdRate();
    void downloadFinished(QNetworkReply *reply);
    void discardOutput();

    Q_DECLARE_PUBLIC(DownloadManager)
};
