#pragma once

// Private implementation of Logger; not part of the library's API.

#include "logger.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSharedPointer>

class LoggerPrivate
{
public:
    LoggerPrivate();
    virtual ~LoggerPrivate();

    // The file of a message's category. Consecutive messages of one category skip the
    // look-up in the table.
    QFile *fileOf(const char *category);
    // The open file of a category, opened first when the table has none; null when the file
    // cannot be opened (the next message of the category tries again).
    QFile *getFile(const QString &category);
    void openFile(const QString &category);
    // Forgets the files that their names in the log folder no longer reach (deleted, in a
    // deleted folder, moved away, replaced): the next line of their category makes them again,
    // with their folder.
    void dropMovedFiles();

    // "] yyyy-MM-dd hh:mm:ss,zzz: " of the local time, in the local 8-bit encoding; valid
    // until the next call.
    const QByteArray &stamp(qint64 msecsSinceEpoch);

    // Guards everything below and serialises whole messages. Not recursive: nothing that
    // runs while it is held may log through Qt.
    QMutex mutex;
    QMap<QString, QSharedPointer<QFile>> files;
    Logger *q_ptr = nullptr;

    QString logFolder;
    // The category of the previous message and its file: consecutive messages of one
    // category skip the look-up in the table.
    QByteArray lastCategory;
    QFile *lastFile = nullptr;
    // The stamp of the second the last line was stamped in; only its milliseconds change
    // within the second. Local time changes its offset only on whole seconds.
    qint64 stampedSecond = -1;
    QByteArray secondStamp;
    // Lines whose echo standard error did not take since the last line it took.
    qint64 skippedEchoes = 0;
    // The file that the last failed openFile() could not open, and why.
    QString openFailure;
    // The categories whose lines standard error has been told do not reach their files, and
    // none has since.
    QSet<QByteArray> failuresTold;

    Q_DECLARE_PUBLIC(Logger)
};
