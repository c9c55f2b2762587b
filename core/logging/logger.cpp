#include "logger.h"
#include "locations.h"
#include "logger_p.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTextCodec>

#include <cstdio>
#include <cstdlib>
#include <cstring>

QAtomicPointer<Logger> Logger::instance;

namespace {

// Set by the published logger's destructor: the installed handler then falls back to
// standard error instead of reaching a destroyed logger.
QAtomicInt publishedLoggerDestroyed;

// True while this thread writes a message: a message raised meanwhile (by code running under
// the mutex) must not lock it again. Qt 5.15 guards its handler the same way; this guard
// does not depend on it.
thread_local bool writingMessage = false;

// "] yyyy-MM-dd hh:mm:ss,zzz: " takes this many bytes for the years 0 to 9999.
constexpr int stampSize = 27;

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "CRITICAL";
    case QtFatalMsg:
        return "FATAL";
    case QtInfoMsg:
        return "INFO";
    }
    return "";
}

const char *fileNameOf(const char *path)
{
    if (!path)
        return "";
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const char *categoryOf(const QMessageLogContext &context)
{
    return context.category ? context.category : "";
}

// Texts of the context are UTF-8; the line is written in the local 8-bit encoding.
void appendText(QByteArray &line, const char *text, bool localIsUtf8)
{
    if (localIsUtf8)
        line += text;
    else
        line += QString::fromUtf8(text).toLocal8Bit();
}

// A message's line, built before the mutex is taken, with room for the time stamp: that is
// written in under the mutex, so that lines stay in time order.
struct PreparedLine
{
    PreparedLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const bool localIsUtf8 = QTextCodec::codecForLocale()->mibEnum() == 106;
        const char *category = categoryOf(context);
        const char *function = context.function ? context.function : "";
        bytes.reserve(int(std::strlen(category) + std::strlen(function)) + 3 * message.size() + 96);
        bytes += '[';
        appendText(bytes, category, localIsUtf8);
        bytes += "][";
        bytes += levelWord(type);
        stampAt = bytes.size();
        bytes.append(stampSize, ' ');
        bytes += message.toLocal8Bit();
        bytes += " (";
        appendText(bytes, fileNameOf(context.file), localIsUtf8);
        bytes += ':';
        bytes += QByteArray::number(context.line);
        bytes += ", ";
        appendText(bytes, function, localIsUtf8);
        bytes += ")\n";
    }

    void setStamp(const QByteArray &stamp) { bytes.replace(stampAt, stampSize, stamp); }

    QByteArray bytes;
    int stampAt = 0;
};

// The whole line, stamped without the logger's cache: for messages that cannot take the
// mutex.
QByteArray uncachedLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    PreparedLine line(type, context, message);
    line.setStamp(QDateTime::currentDateTime()
                      .toString(QStringLiteral("] yyyy-MM-dd hh:mm:ss,zzz: "))
                      .toLocal8Bit());
    return line.bytes;
}

void writeStandardError(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

LoggerPrivate::LoggerPrivate()
    : logFolder(Locations::path(Locations::Log))
{ }

LoggerPrivate::~LoggerPrivate() = default;

QFile *LoggerPrivate::getFile(const QString &category)
{
    auto found = files.constFind(category);
    if (found == files.constEnd()) {
        openFile(category);
        found = files.constFind(category);
        if (found == files.constEnd())
            return nullptr;
    }
    return found.value().data();
}

void LoggerPrivate::openFile(const QString &category)
{
    // One date names both the folder and the file, even across midnight.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QDir().mkpath(QStringLiteral("%1/%2").arg(logFolder, day));
    auto file = QSharedPointer<QFile>::create(
        QStringLiteral("%1/%2/%3.%4.log").arg(logFolder, day, qAppName(), category));
    // Unbuffered: every write reaches the file at once.
    if (file->open(
            QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
        files.insert(category, file);
        // An entry may have been replaced: forget the file it named.
        lastCategory.clear();
        lastFile = nullptr;
    }
}

const QByteArray &LoggerPrivate::stamp(qint64 msecsSinceEpoch)
{
    qint64 second = msecsSinceEpoch / 1000;
    qint64 millisecond = msecsSinceEpoch % 1000;
    if (millisecond < 0) {
        --second;
        millisecond += 1000;
    }
    if (second != stampedSecond) {
        secondStamp = QDateTime::fromMSecsSinceEpoch(second * 1000)
                          .toString(QStringLiteral("] yyyy-MM-dd hh:mm:ss,"))
                          .toLocal8Bit();
        secondStamp += "000: ";
        stampedSecond = second;
    }
    char *digits = secondStamp.data() + secondStamp.size() - 5;
    digits[0] = char('0' + millisecond / 100);
    digits[1] = char('0' + millisecond / 10 % 10);
    digits[2] = char('0' + millisecond % 10);
    return secondStamp;
}

Logger::Logger()
    : Logger(*new LoggerPrivate)
{ }

Logger::Logger(LoggerPrivate &dd)
    : d_ptr(&dd)
{
    Q_D(Logger);
    d->q_ptr = this;
    QMutexLocker locker(&d->mutex);
    d->openFile(QStringLiteral("default"));
}

Logger::~Logger()
{
    Q_D(Logger);
    if (instance.loadAcquire() == this)
        publishedLoggerDestroyed.storeRelease(1);
    d->lastFile = nullptr;
    for (const QSharedPointer<QFile> &file : qAsConst(d->files))
        file->close();
    d->files.clear();
}

void Logger::init()
{
    auto *built = new Logger;
    if (!instance.testAndSetOrdered(nullptr, built))
        delete built;
    qInstallMessageHandler(messageHandler);
}

Logger *Logger::getInstance()
{
    return instance.loadAcquire();
}

void Logger::handleMessage(QtMsgType type, const QMessageLogContext &context, QString message)
{
    Q_D(Logger);
    if (writingMessage) {
        writeStandardError(uncachedLine(type, context, message));
        if (type == QtFatalMsg)
            std::abort();
        return;
    }
    PreparedLine line(type, context, message);
    writingMessage = true;
    d->mutex.lock();
    line.setStamp(d->stamp(QDateTime::currentMSecsSinceEpoch()));

    // Consecutive messages of one category skip the look-up in the table.
    const char *category = categoryOf(context);
    QFile *file = d->lastFile;
    if (!file || d->lastCategory != category) {
        file = d->getFile(QString::fromUtf8(category));
        d->lastFile = file;
        d->lastCategory = file ? QByteArray(category) : QByteArray();
    }
    if (file) {
        file->write(line.bytes);
        file->flush();
    }
    writeStandardError(line.bytes);
    if (type == QtFatalMsg)
        std::abort();
    d->mutex.unlock();
    writingMessage = false;
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Logger *logger = Logger::getInstance();
    if (logger && !publishedLoggerDestroyed.loadAcquire()) {
        logger->handleMessage(type, context, message);
        return;
    }
    writeStandardError(uncachedLine(type, context, message));
    if (type == QtFatalMsg)
        std::abort();
}
