#pragma once

// Private implementation of Logger; not part of the library's API.

#include "logger.h"

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>

class LoggerPrivate
{
public:
    LoggerPrivate();
    virtual ~LoggerPrivate();

    // The open file of a category, opened first when the table has none; null when the file
    // cannot be opened (the next message of the category tries again).
    QSharedPointer<QFile> getFile(const QString &category);
    void openFile(const QString &category);

    // The line of one message, in the local 8-bit encoding, stamped with the local time of
    // msecsSinceEpoch. Uses the cached date-time text, so the mutex must be held.
    QByteArray formatLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
        qint64 msecsSinceEpoch);

    // Same line without the cache: for messages that cannot take the mutex.
    static QByteArray formatUncachedLine(
        QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Guards everything below and serialises whole messages. Not recursive: nothing that
    // runs while it is held may log through Qt.
    QMutex mutex;
    QMap<QString, QSharedPointer<QFile>> files;
    Logger *q_ptr = nullptr;

    QString logFolder;
    // "] yyyy-MM-dd hh:mm:ss," of the second the last line was stamped in. Local time
    // changes its offset only on whole seconds, so the text holds for the whole second.
    qint64 stampedSecond = -1;
    QString secondStamp;

    Q_DECLARE_PUBLIC(Logger)
};
