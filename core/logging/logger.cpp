#include "logger.h"
#include "escapedforlog.h"
#include "locations.h"
#include "logger_p.h"
#include "openinfolder.h"
#include "standarderrorecho.h"
#include "writeall.h"
#include "writesignalguard.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTextCodec>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// How long a fatal message waits for a standard error that takes nothing before the abort.
constexpr int fatalStallMs = 2000;
// The most UTF-16 units of a message's text that its line holds, escapes counted as written.
constexpr int maximumMessageSize = 64 * 1024;

// Printable ASCII, written as it is in every line.
bool plainAscii(ushort unit)
{
    return unit >= 0x20 && unit < 0x7f;
}

// Where the text holds a surrogate that is not half of a pair in [from, end); end when none
// does. Such a unit is no character: the local encoding would drop it or write "?".
int loneSurrogateAt(QStringView text, int from, int end)
{
    for (int at = from; at < end; ++at) {
        const QChar unit = text.at(at);
        if (!unit.isSurrogate())
            continue;
        if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            ++at;
        else
            return at;
    }
    return end;
}

// How many units at the text's start escapedForLine() keeps as they are, up to maxSize, a
// pair never split: they are converted at once, without being copied one by one.
int unchangedPrefix(QStringView text, int maxSize)
{
    const int end = int(qMin<qsizetype>(text.size(), maxSize));
    int at = 0;
    while (at < end) {
        const QChar unit = text.at(at);
        if (velkaron::escapedInLogMessage(unit.unicode()))
            break;
        if (unit.isSurrogate()) {
            if (!unit.isHighSurrogate() || at + 1 == text.size()
                || !text.at(at + 1).isLowSurrogate() || at + 2 > end)
                break;
            ++at;
        }
        ++at;
    }
    return at;
}

// The text as a log line holds it: what would end the line escaped as escapedMessageForLog()
// escapes it, and a lone surrogate as "\uXXXX", in at most maxSize UTF-16 units, an escape
// or a pair never split. *taken, when given, is set to the units of text it holds. No more of
// the text is looked at than the room could hold, whatever its length.
QString escapedForLine(
    QStringView text, int maxSize = std::numeric_limits<int>::max(), int *taken = nullptr)
{
    QString result;
    int at = 0;
    while (at < text.size()) {
        // Every unit takes at least one unit of the line: one unit beyond the room cannot fit,
        // and a pair that ends there is still seen whole.
        const int end = int(qMin<qint64>(text.size(), qint64(at) + (maxSize - result.size()) + 1));
        const int lone = loneSurrogateAt(text, at, end);
        if (lone > at) {
            int segmentTaken = 0;
            result += velkaron::escapedMessageForLog(
                text.mid(at, lone - at), maxSize - result.size(), &segmentTaken);
            at += segmentTaken;
        }
        if (at < lone || lone == end)
            break;
        const QString escape
            = QStringLiteral("\\u%1").arg(text.at(at).unicode(), 4, 16, QLatin1Char('0'));
        if (result.size() + escape.size() > maxSize)
            break;
        result += escape;
        ++at;
    }
    if (taken)
        *taken = at;
    return result;
}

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

// A message's line, built before the mutex is taken, with room for the time stamp: that is
// written in under the mutex, so that lines stay in time order. Most lines fit on the stack.
class PreparedLine
{
public:
    PreparedLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
        : localIsUtf8(QTextCodec::codecForLocale()->mibEnum() == utf8Mib)
    {
        append("[");
        appendText(categoryOf(context));
        append("][");
        append(levelWord(type));
        stampAt = bytes.size();
        bytes.insert(bytes.size(), stampLength, ' ');
        appendMessage(message);
        append(" (");
        appendText(fileNameOf(context.file));
        append(":");
        char number[16];
        append(
            number, int(std::to_chars(number, number + sizeof number, context.line).ptr - number));
        append(", ");
        appendText(context.function ? context.function : "");
        append(")\n");
    }

    void setStamp(const QByteArray &stamp)
    {
        // The room fits the years 0 to 9999; a stamp of another size resizes it.
        if (stamp.size() > stampLength)
            bytes.insert(stampAt, stamp.size() - stampLength, ' ');
        else if (stamp.size() < stampLength)
            bytes.remove(stampAt, stampLength - stamp.size());
        stampLength = stamp.size();
        std::memcpy(bytes.data() + stampAt, stamp.constData(), size_t(stampLength));
    }

    const char *data() const { return bytes.constData(); }
    int size() const { return bytes.size(); }

private:
    static constexpr int utf8Mib = 106;

    void append(const char *text, int size) { bytes.append(text, size); }
    void append(const char *text) { append(text, int(std::strlen(text))); }
    void append(const QByteArray &text) { append(text.constData(), text.size()); }

    // Texts of the context are UTF-8; whoever made them, they stay on the line too.
    void appendText(const char *text)
    {
        const char *end = text;
        while (plainAscii(uchar(*end)))
            ++end;
        if (*end == 0)
            append(text, int(end - text));
        else
            append(escapedForLine(QString::fromUtf8(text)).toLocal8Bit());
    }

    // Printable ASCII is the same in UTF-8: it is copied as it is; what follows and needs no
    // escape is converted at once, and only the text from the first character to escape on is
    // escaped unit by unit. No surrogate pair is split there.
    void appendMessage(const QString &message)
    {
        const QChar *chars = message.constData();
        const int size = message.size();
        int copied = 0;
        if (localIsUtf8) {
            const int plainEnd = qMin(size, maximumMessageSize);
            const int start = bytes.size();
            bytes.resize(start + plainEnd);
            char *out = bytes.data() + start;
            while (copied < plainEnd && plainAscii(chars[copied].unicode())) {
                out[copied] = char(chars[copied].unicode());
                ++copied;
            }
            bytes.resize(start + copied);
        }
        if (copied == size)
            return;
        const QStringView rest = QStringView(message).mid(copied);
        const int room = maximumMessageSize - copied;
        const int unchanged = unchangedPrefix(rest, room);
        append(rest.left(unchanged).toLocal8Bit());
        if (unchanged == rest.size())
            return;
        int taken = 0;
        append(escapedForLine(rest.mid(unchanged), room - unchanged, &taken).toLocal8Bit());
        taken += unchanged;
        // Counted from the length alone: the cut costs what the line holds, not what it leaves.
        if (taken < rest.size())
            append(QStringLiteral("... [%1 more characters cut]")
                       .arg(rest.size() - taken)
                       .toLocal8Bit());
    }

    const bool localIsUtf8;
    QVarLengthArray<char, 1024> bytes;
    int stampAt = 0;
    int stampLength = stampSize;
};

// The whole line, stamped without the logger's cache, to standard error: for messages that
// cannot take the mutex. False when standard error did not take it.
bool writeUncached(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    PreparedLine line(type, context, message);
    line.setStamp(QDateTime::currentDateTime()
                      .toString(QStringLiteral("] yyyy-MM-dd hh:mm:ss,zzz: "))
                      .toLocal8Bit());
    return StandardErrorEcho::instance().echo(line.data(), line.size());
}

// Echoes a line stamped with stamp, after a line that tells of the echoes skipped before it.
// Called under the logger's mutex.
void echoLine(LoggerPrivate *d, const PreparedLine &line, const QByteArray &stamp)
{
    StandardErrorEcho &echo = StandardErrorEcho::instance();
    if (d->skippedEchoes == 0) {
        if (!echo.echo(line.data(), line.size()))
            ++d->skippedEchoes;
        return;
    }
    PreparedLine notice(QtWarningMsg, QMessageLogContext(nullptr, 0, nullptr, "default"),
        QStringLiteral("Skipped the echo of %1 log lines: standard error did not take them; "
                       "the log files have them")
            .arg(d->skippedEchoes));
    notice.setStamp(stamp);
    QByteArray lines(notice.data(), notice.size());
    lines.append(line.data(), line.size());
    if (echo.echo(lines.constData(), lines.size()))
        d->skippedEchoes = 0;
    else
        ++d->skippedEchoes;
}

// Ends the process after a fatal message, once its echo is out (or standard error took
// nothing for a while).
[[noreturn]] void abortAfterEcho()
{
    StandardErrorEcho::instance().drain(fatalStallMs);
    std::abort();
}

// A log file's path. A file opened at a descriptor has no name of its own: its object name is
// its path.
QString pathOf(const QFile *file)
{
    return file->objectName();
}

// The identity of an entry: what its name leads to, or its descriptor is.
bool sameEntry(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A file that its name in the log folder no longer leads to: deleted, in a deleted day folder,
// moved away or replaced (by a link, say), so that what it takes would not be in the log
// folder. A look that fails for another reason (no permission, no memory) keeps the file.
bool notInItsPlace(QFile *file)
{
    struct stat opened;
    const int descriptor = file->handle();
    if (descriptor < 0 || fstat(descriptor, &opened) != 0)
        return false;
    const QByteArray path = QFile::encodeName(pathOf(file));
    const int slash = path.lastIndexOf('/');
    struct stat entry;
    if (fstatat(AT_FDCWD, path.left(slash).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISDIR(entry.st_mode))
        return true;
    // The day folder is no link: the file's name is looked up in it.
    if (fstatat(AT_FDCWD, path.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return !sameEntry(entry, opened);
}

// Writes the line to its category's file; why it did not reach the file, or nothing. A line
// not written whole is taken back, so that the file holds whole lines only: the next line
// would be glued to its part.
QString writeToFile(LoggerPrivate *d, const char *category, const PreparedLine &line)
{
    QFile *file = d->fileOf(category);
    if (!file)
        return d->openFailure;
    // Beyond the file-size limit the write fails, as on a full disk, rather than ending the
    // process.
    const velkaron::WriteSignalGuard signalGuard;
    // The file takes the line in one system call at its descriptor, past QFile's bookkeeping
    // (it is unbuffered, so QFile would only pass the bytes on), which leaves nothing to
    // flush. A file without a descriptor (closed behind the logger's back) is left to QFile,
    // which reports it.
    const int descriptor = file->handle();
    if (descriptor < 0) {
        if (file->write(line.data(), line.size()) == line.size())
            return QString();
        return QStringLiteral("%1: not open").arg(pathOf(file));
    }
    qsizetype written = 0;
    const int error = velkaron::writeAll(descriptor, line.data(), line.size(), &written);
    if (error == 0)
        return QString();
    const QString failure = QStringLiteral("%1: %2").arg(pathOf(file), qt_error_string(error));
    if (written == 0)
        return failure;
    // Appending left the file's offset at the end of the part written.
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end < written || ftruncate(descriptor, end - written) != 0)
        return failure + QStringLiteral(", and a part of a line is left in it");
    return failure;
}

// Tells standard error once that the lines of a category do not reach its file, and again
// only after a line has reached it since.
void tellFileFailure(
    LoggerPrivate *d, const char *category, const QString &failure, const QByteArray &stamp)
{
    if (failure.isEmpty()) {
        if (!d->failuresTold.isEmpty())
            d->failuresTold.remove(QByteArray(category));
        return;
    }
    if (d->failuresTold.contains(QByteArray(category)))
        return;
    d->failuresTold.insert(QByteArray(category));
    PreparedLine notice(QtWarningMsg, QMessageLogContext(nullptr, 0, nullptr, "default"),
        QStringLiteral("Cannot write the log file %1; its lines reach standard error only "
                       "until it takes them again")
            .arg(failure));
    notice.setStamp(stamp);
    echoLine(d, notice, stamp);
}

} // namespace

LoggerPrivate::LoggerPrivate()
    : logFolder(Locations::path(Locations::Log))
{ }

LoggerPrivate::~LoggerPrivate() = default;

QFile *LoggerPrivate::fileOf(const char *category)
{
    if (lastFile && lastCategory == category)
        return lastFile;
    QFile *file = getFile(QString::fromUtf8(category));
    lastFile = file;
    lastCategory = file ? QByteArray(category) : QByteArray();
    return file;
}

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
    const QString name = QStringLiteral("%1.%2.log").arg(qAppName(), category);
    const QString path = QStringLiteral("%1/%2/%3").arg(logFolder, day, name);
    // The log folder is the system's choice, links on its way included. Below it no link is
    // followed: the day folder and the file are opened each at the folder opened before, so a
    // link put in place of either cannot lead a line out of the log folder.
    QDir().mkpath(logFolder);
    QString why;
    int descriptor = -1;
    const int logFolderDescriptor
        = ::open(QFile::encodeName(logFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (logFolderDescriptor < 0) {
        why = qt_error_string(errno);
    } else {
        const int dayFolder
            = velkaron::openFolderIn(logFolderDescriptor, QFile::encodeName(day), true, 0777, &why);
        ::close(logFolderDescriptor);
        if (dayFolder >= 0) {
            descriptor = velkaron::openFileIn(
                dayFolder, QFile::encodeName(name), O_WRONLY | O_APPEND | O_CREAT, 0666, &why);
            ::close(dayFolder);
        }
    }
    auto file = QSharedPointer<QFile>::create();
    file->setObjectName(path);
    // Unbuffered: every write reaches the file at once.
    if (descriptor >= 0
        && !file->open(descriptor,
            QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered,
            QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        why = file->errorString();
        descriptor = -1;
    }
    if (descriptor < 0) {
        openFailure = QStringLiteral("%1: %2").arg(path, why);
        return;
    }
    files.insert(category, file);
    // An entry may have been replaced: forget the file it named.
    lastCategory.clear();
    lastFile = nullptr;
}

void LoggerPrivate::dropMovedFiles()
{
    for (auto file = files.begin(); file != files.end();) {
        if (!notInItsPlace(file.value().data())) {
            ++file;
            continue;
        }
        if (file.value().data() == lastFile) {
            lastFile = nullptr;
            lastCategory.clear();
        }
        file = files.erase(file);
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
        // This thread holds the mutex.
        if (!writeUncached(type, context, message))
            ++d->skippedEchoes;
        if (type == QtFatalMsg)
            abortAfterEcho();
        return;
    }
    PreparedLine line(type, context, message);
    writingMessage = true;
    d->mutex.lock();
    const qint64 previousSecond = d->stampedSecond;
    const QByteArray &stamp = d->stamp(QDateTime::currentMSecsSinceEpoch());
    line.setStamp(stamp);
    // Looked for once a second rather than for every line, which would cost system calls
    // each: a file deleted or moved behind the logger's back takes the rest of that second's
    // lines.
    if (d->stampedSecond != previousSecond)
        d->dropMovedFiles();

    const char *category = categoryOf(context);
    tellFileFailure(d, category, writeToFile(d, category, line), stamp);
    // Standard error takes the line from the echo's thread: a reader that does not keep up
    // costs its echo, never the logging thread's time.
    echoLine(d, line, stamp);
    if (type == QtFatalMsg)
        abortAfterEcho();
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
    writeUncached(type, context, message);
    if (type == QtFatalMsg)
        abortAfterEcho();
}
