#include "logger.h"
#include "locations.h"
#include "logger_p.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

QAtomicPointer<Logger> Logger::instance;

namespace {

// Set by the published logger's destructor: the installed handler then falls back to
// standard error instead of reaching a destroyed logger.
QAtomicInt publishedLoggerDestroyed;

// True while this thread writes a message: a message raised meanwhile (by Qt code running
// under the mutex) must not lock it again.
thread_local bool writingMessage = false;

QLatin1String levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1String("DEBUG");
    case QtWarningMsg:
        return QLatin1String("WARNING");
    case QtCriticalMsg:
        return QLatin1String("CRITICAL");
    case QtFatalMsg:
        return QLatin1String("FATAL");
    case QtInfoMsg:
        return QLatin1String("INFO");
    }
    return QLatin1String("");
}

const char *fileNameOf(const char *path)
{
    if (!path)
        return "";
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

QString categoryOf(const QMessageLogContext &context)
{
    return QString::fromUtf8(context.category ? context.category : "");
}

QByteArray buildLine(
    QtMsgType type, const QMessageLogContext &context, const QString &message, const QString &stamp)
{
    const char *function = context.function ? context.function : "";
    QString line;
    line.reserve(int(64 + std::strlen(function)) + message.size() + stamp.size());
    line += QLatin1Char('[');
    line += categoryOf(context);
    line += QLatin1String("][");
    line += levelWord(type);
    line += stamp;
    line += message;
    line += QLatin1String(" (");
    line += QString::fromUtf8(fileNameOf(context.file));
    line += QLatin1Char(':');
    line += QString::number(context.line);
    line += QLatin1String(", ");
    line += QString::fromUtf8(function);
    line += QLatin1String(")\n");
    return line.toLocal8Bit();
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

QSharedPointer<QFile> LoggerPrivate::getFile(const QString &category)
{
    auto found = files.constFind(category);
    if (found != files.constEnd())
        return found.value();
    openFile(category);
    return files.value(category);
}

void LoggerPrivate::openFile(const QString &category)
{
    // One date names both the folder and the file, even across midnight.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QDir().mkpath(QStringLiteral("%1/%2").arg(logFolder, day));
    auto file = QSharedPointer<QFile>::create(
        QStringLiteral("%1/%2/%3.%4.log").arg(logFolder, day, qAppName(), category));
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        files.insert(category, file);
}

QByteArray LoggerPrivate::formatLine(QtMsgType type, const QMessageLogContext &context,
    const QString &message, qint64 msecsSinceEpoch)
{
    qint64 second = msecsSinceEpoch / 1000;
    qint64 millisecond = msecsSinceEpoch % 1000;
    if (millisecond < 0) {
        --second;
        millisecond += 1000;
    }
    if (second != stampedSecond) {
        secondStamp = QDateTime::fromMSecsSinceEpoch(second * 1000)
                          .toString(QStringLiteral("] yyyy-MM-dd hh:mm:ss,"));
        stampedSecond = second;
    }
    const char digits[] = {char('0' + millisecond / 100), char('0' + millisecond / 10 % 10),
        char('0' + millisecond % 10), ':', ' '};
    return buildLine(
        type, context, message, secondStamp + QLatin1String(digits, int(sizeof digits)));
}

QByteArray LoggerPrivate::formatUncachedLine(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    return buildLine(type, context, message,
        QDateTime::currentDateTime().toString(QStringLiteral("] yyyy-MM-dd hh:mm:ss,zzz: ")));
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
        writeStandardError(LoggerPrivate::formatUncachedLine(type, context, message));
        if (type == QtFatalMsg)
            std::abort();
        return;
    }
    writingMessage = true;
    d->mutex.lock();
    const QByteArray line
        = d->formatLine(type, context, message, QDateTime::currentMSecsSinceEpoch());
    if (const QSharedPointer<QFile> file = d->getFile(categoryOf(context))) {
        file->write(line);
        file->flush();
    }
    writeStandardError(line);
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
    writeStandardError(LoggerPrivate::formatUncachedLine(type, context, message));
    if (type == QtFatalMsg)
        std::abort();
}
