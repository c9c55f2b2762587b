#pragma once

// Private implementation of DownloadManager; not part of the library's API.

#include "downloadmanager.h"
#include "downloadtarget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
        // The bound on every transfer, however it trickles: once the grace after its first
        // byte of body is over, it must bring minimumRate bytes a second over the last
        // rateWindowMs (over all of its time while it is younger), so that neither a fast
        // start nor a slow one earns it hours. The wait for the first byte is the stall
        // window's. The rate is measured from one arrival of data to another, and may fall
        // short by what rateAllowanceMs would bring at the minimum rate: a link at exactly
        // the minimum, whose bytes come late now and then, passes.
        int rateGraceMs = 60000;
        int rateWindowMs = 60000;
        qint64 minimumRate = 1024;
        // The most any download may take, with or without a length, however fast it goes:
        // the queue behind it moves on.
        int maximumDurationMs = 4 * 60 * 60 * 1000;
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
    // What the running download writes: a temporary file beside its target, which the target
    // renames over the file's name only when the download succeeds and discards otherwise,
    // also when the manager is destroyed mid-download.
    QFile output;
    DownloadTarget target;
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
    // Notes the bytes received at each tick and compares them with those of a window ago.
    QTimer rateCheck;
    struct RateSample
    {
        qint64 elapsedMs;
        qint64 received;
    };
    // Arrivals of data: the newest at least a window old (the first while there is none),
    // and after it at most one a tenth of a window.
    QList<RateSample> rateSamples;
    // The latest arrival of data.
    RateSample lastArrival {0, 0};
    // When the first byte of body came; -1 before.
    qint64 firstByteMs = -1;
    // Runs out when the running download has taken the longest time a download may.
    QTimer durationDeadline;
    QElapsedTimer running;
    // Why the manager itself ended the running download; empty when stop() did.
    QString failure;
    // The running download brought the length announced as a list, and ends as saved: Qt
    // trusts only one number, and would read on until the server closes the connection.
    bool bodyComplete = false;

    const Limits limits {};

    // Failures of other kinds than "cancelled" and "not found" in a row that are queued again.
    static constexpr int retryBudget = 4;
    static constexpr qint64 stallBytes = 1024;
    static constexpr qint64 readBufferSize = 1024 * 1024;
    static constexpr qint64 rateAllowanceMs = 1000;

    void startNextDownload();
    // Saves what the running download holds, or ends it as failed.
    void receive();
    // Writes a piece of the body; the reason when the disk does not take it whole, or when
    // it would leave less than the reserve free.
    QString save(const QByteArray &data);
    // The part of the data that belongs to the body of the running download.
    QByteArray bodyPart(const QByteArray &data) const;
    // Ends the running download as a failure for the given reason on the next turn of the
    // event loop, not inside the reply's own signals; nothing of the reply counts meanwhile.
    void fail(const QString &problem);
    // Ends the running download as whole once the bytes announced in a list are in, the same
    // way.
    void completeListedLength();
    // Ends the running download on the next turn of the event loop.
    void endSoon();
    // Notes an arrival of data for the rate.
    void noteArrival();
    // Fails the running download when, after the grace, it brought less than the minimum
    // rate over the last window (less the allowance).
    void checkRate();
    void downloadFinished(QNetworkReply *reply);

    Q_DECLARE_PUBLIC(DownloadManager)
};
