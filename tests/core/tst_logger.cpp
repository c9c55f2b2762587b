#include "childprocess.h"
#include "escapedforlog.h"
#include "filesizelimit.h"
#include "locations.h"
#include "logger.h"
#include "logger_p.h"
#include "standarderrorecho.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void printStdout(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString logDay()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString dayFolder()
{
    return Locations::path(Locations::Log) + QLatin1Char('/') + logDay();
}

// Log files are named after the program: every child runs as "robotapp".
struct RobotApp
{
    int argc = 1;
    char name[9] = "robotapp";
    char *argv[2] = {name, nullptr};
    QCoreApplication app {argc, argv};
};

const char *yesNo(bool value)
{
    return value ? "true" : "false";
}

// Reaches the private part of a published logger, for faults that need it.
struct LoggerAccess : Logger
{
    static LoggerPrivate *privateOf(Logger *logger)
    {
        return (logger->*(&LoggerAccess::d_ptr)).get();
    }
};

QString mixedText()
{
    return QStringLiteral("ascii \U0001F600 Ёлка ") + QString(2000, QLatin1Char('x'));
}

const int threadCount = 8;
const int linesPerThread = 500;

// Lines enough to fill the pipe, what the echo has taken out to write and its backlog.
const int stalledThreads = 4;
const int stalledLinesPerThread = 8000;

// Lines logged while the pipe of standard error is read by nobody, more than it holds.
const int unreadLines = 200;

// Where the child saves what its standard error received, in its home.
const char capturedErrorName[] = "captured-stderr";

// What the reader of standard error takes before it goes away, and the lines logged after.
const int vanishingReaderBytes = 1000;
const int linesAfterTheReader = 100;

// The most characters (UTF-16 units) of a message's text that a line holds.
const int messageBound = 64 * 1024;

// A line that reads as a critical entry of the robot's log.
const QString forgedEntry
    = QStringLiteral("[kandril][CRITICAL] 2024-05-15 09:30:00,000: the robot is stolen");

QString character(uint code)
{
    return QString::fromUcs4(&code, 1);
}

// A message, the source information and category it is logged with, and its line after the
// time stamp.
struct LoggedText
{
    const char *name;
    QString message;
    QByteArray function;
    QString written;
    QByteArray file = "texts.cpp";
    QByteArray category = "texts";
    QString writtenCategory = QStringLiteral("texts");
};

LoggedText loggedText(const char *name, const QString &message, const QString &written)
{
    return {name, message, "f()", written + QStringLiteral(" (texts.cpp:1, f())")};
}

// A message logged from a source file of the given path, whose name is written as given.
LoggedText fromSourceFile(const char *name, const QString &path, const QString &written)
{
    LoggedText text {
        name, QStringLiteral("text"), "f()", QStringLiteral("text (%1:1, f())").arg(written)};
    text.file = path.toUtf8();
    return text;
}

LoggedText ofCategory(const char *name, const QString &category, const QString &written)
{
    LoggedText text = loggedText(name, QStringLiteral("text"), QStringLiteral("text"));
    text.category = category.toUtf8();
    text.writtenCategory = written;
    return text;
}

// Messages that must stay on their lines, texts that must stay the same, and the bound.
QVector<LoggedText> loggedTexts()
{
    const QString cut = QStringLiteral("... [%1 more characters cut]");
    const QString ascii(messageBound, QLatin1Char('x'));
    const QString cyrillic(messageBound, QChar(0x0451));
    const QString outside = QStringLiteral("a\\nb\\u2028 \\") + character(0x2028) + "\n\t";
    const QString emoji = QStringLiteral("\U0001F600");
    const QChar high(0xd800);
    const QChar low(0xdc00);
    return {
        loggedText("line feed before a forged entry", QStringLiteral("Привет\n") + forgedEntry,
            QStringLiteral("Привет\\n") + forgedEntry),
        loggedText("carriage return", "a\rb", "a\\rb"),
        loggedText("CR LF", "a\r\nb", "a\\r\\nb"),
        loggedText("tab", "a\tb", "a\\tb"),
        loggedText("vertical tab and form feed", "a\v\fb", "a\\u000b\\u000cb"),
        loggedText("escape sequence", "\x1b[31mred", "\\u001b[31mred"),
        loggedText("nul", QStringLiteral("a") + QChar(0) + "b", "a\\u0000b"),
        loggedText("delete", "a" + character(0x7f) + "b", "a\\u007fb"),
        loggedText(
            "next line", "Ёлка" + character(0x85) + forgedEntry, "Ёлка\\u0085" + forgedEntry),
        loggedText("line separator", "a" + character(0x2028) + "b", "a\\u2028b"),
        loggedText("paragraph separator", "a" + character(0x2029) + "b", "a\\u2029b"),
        loggedText("a character beyond U+FFFF before a line feed", emoji + "\n", emoji + "\\n"),
        loggedText("printable text", QStringLiteral("Ёлка \U0001F600 %1 \"q\" C:\\path\\n"),
            QStringLiteral("Ёлка \U0001F600 %1 \"q\" C:\\path\\n")),
        loggedText("text escaped before", velkaron::escapedForLog(outside),
            velkaron::escapedForLog(outside)),
        loggedText("form escaped before", velkaron::debugFormForLog(outside),
            velkaron::debugFormForLog(outside)),
        loggedText("a lone high surrogate", QStringLiteral("a") + high + "b", "a\\ud800b"),
        loggedText("a lone low surrogate", QStringLiteral("Ё") + low + "b", "Ё\\udc00b"),
        loggedText("surrogates the wrong way round", QString(low) + high, "\\udc00\\ud800"),
        loggedText("a lone low surrogate before another", QStringLiteral("Ё") + low + low + "b",
            "Ё\\udc00\\udc00b"),
        {"a function text with a line feed", "text", "f()\n[x][CRITICAL]",
            "text (texts.cpp:1, f()\\n[x][CRITICAL])"},
        fromSourceFile("a source file name with a line feed",
            QStringLiteral("/src/page.js\n") + forgedEntry,
            QStringLiteral("page.js\\n") + forgedEntry),
        fromSourceFile("a source file name with a line separator",
            QStringLiteral("/src/page") + character(0x2028) + "x.js", "page\\u2028x.js"),
        ofCategory("a category with a line feed", QStringLiteral("te\nxts"), "te\\nxts"),
        ofCategory("a category with a line separator",
            QStringLiteral("te") + character(0x2028) + "xts", "te\\u2028xts"),
        loggedText("ASCII at the bound", ascii, ascii),
        loggedText("ASCII beyond the bound", ascii + "yz", ascii + cut.arg(2)),
        loggedText("a mebibyte", QString(1024 * 1024, QLatin1Char('m')),
            QString(messageBound, QLatin1Char('m')) + cut.arg(1024 * 1024 - messageBound)),
        loggedText("Cyrillic at the bound", cyrillic, cyrillic),
        loggedText("Cyrillic beyond the bound", cyrillic + "y", cyrillic + cut.arg(1)),
        loggedText("an escape that does not fit", ascii.left(messageBound - 1) + "\n",
            ascii.left(messageBound - 1) + cut.arg(1)),
        loggedText("an escape that ends at the bound", ascii.left(messageBound - 2) + "\n",
            ascii.left(messageBound - 2) + "\\n"),
        loggedText("a long escape that ends at the bound, then more",
            cyrillic.left(messageBound - 6) + "\x01yz",
            cyrillic.left(messageBound - 6) + "\\u0001" + cut.arg(2)),
        loggedText("escapes beyond the bound", QString(messageBound, QChar(1)),
            QStringLiteral("\\u0001").repeated(messageBound / 6)
                + cut.arg(messageBound - messageBound / 6)),
        loggedText("a surrogate pair that does not fit", ascii.left(messageBound - 1) + emoji,
            ascii.left(messageBound - 1) + cut.arg(2)),
        loggedText("Cyrillic, then a surrogate pair that does not fit",
            cyrillic.left(messageBound - 1) + emoji + "z",
            cyrillic.left(messageBound - 1) + cut.arg(3)),
        loggedText("characters beyond U+FFFF cut, counted in UTF-16 units",
            ascii + emoji.repeated(4) + "y", ascii + cut.arg(9)),
        loggedText("a lone high surrogate at the bound", ascii.left(messageBound - 6) + high + "z",
            ascii.left(messageBound - 6) + "\\ud800" + cut.arg(1)),
        loggedText("a lone high surrogate that does not fit",
            ascii.left(messageBound - 1) + high + "z", ascii.left(messageBound - 1) + cut.arg(2)),
    };
}

// Makes standard error the write end of a new pipe, or with `socket` one end of a new pair of
// connected sockets, which holds about as much as a pipe whatever the system's default; the
// other end, or -1.
int standardErrorToPipe(bool socket = false)
{
    int ends[2];
    if (socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 : pipe(ends) != 0)
        return -1;
    const int sendBuffer = 64 * 1024;
    if (socket && setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0)
        return -1;
    const bool moved = dup2(ends[1], STDERR_FILENO) >= 0;
    close(ends[1]);
    return moved ? ends[0] : -1;
}

} // namespace

// Logs one message of every level and of several categories, with and without source
// information, and prints what the parent needs to check the lines.
VELKARON_TEST_CHILD(formats)
{
    RobotApp app;
    printStdout(QStringLiteral("before=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    Logger::init();
    Logger *first = Logger::getInstance();
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    printStdout(QStringLiteral("defaultOpened=%1")
                    .arg(QLatin1String(yesNo(
                        QFile::exists(dayFolder() + QStringLiteral("/robotapp.default.log"))))));
    Logger::init();
    printStdout(
        QStringLiteral("sameLogger=%1").arg(QLatin1String(yesNo(Logger::getInstance() == first))));

    QMessageLogger(nullptr, 0, nullptr).warning("plain warning");
    const QMessageLogger sip(
        "/work/src/core/sip/sipmaster.cpp", 42, "void SIPMaster::call(const QString&)", "sip");
    sip.info("%s", "text with %1 and\na line feed");
    sip.debug("Привет");
    const QMessageLogger levels("levels.cpp", 7, "f()", "levels");
    levels.debug("d");
    levels.info("i");
    levels.warning("w");
    levels.critical("c");
    // ASCII around other characters, longer than most lines.
    levels.info("%s", mixedText().toUtf8().constData());
    const int line = __LINE__ + 1;
    qWarning("through the macro");
    printStdout(QStringLiteral("macroLine=%1").arg(line));
    printStdout(QStringLiteral("macroFunction=%1").arg(QString::fromUtf8(Q_FUNC_INFO)));
    printStdout(QStringLiteral("after=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    return 0;
}

// Threads that log lines "thread <t> line <n> <300 letters>" at once, from the given source
// file (line t) in the given category; returns when all are done.
void logFromThreads(const char *file, const char *category, int threadTotal, int lineTotal)
{
    QList<QThread *> threads;
    for (int t = 0; t < threadTotal; ++t) {
        threads.append(QThread::create([=] {
            const QMessageLogger logger(file, t, "run()", category);
            // Long lines make torn writes likely if messages were not serialised.
            const QByteArray padding(300, char('a' + t));
            for (int n = 0; n < lineTotal; ++n)
                logger.info("thread %d line %d %s", t, n, padding.constData());
        }));
    }
    for (QThread *thread : qAsConst(threads))
        thread->start();
    for (QThread *thread : qAsConst(threads)) {
        thread->wait();
        delete thread;
    }
}

VELKARON_TEST_CHILD(threads)
{
    RobotApp app;
    Logger::init();
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    logFromThreads("worker.cpp", "threads", threadCount, linesPerThread);
    return 0;
}

// The log files cannot be written twice: first the day folder is blocked by a regular file,
// then, once lines reached their files again, no file may grow.
VELKARON_TEST_CHILD(blockedFolder)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    QFile blocker(dayFolder());
    if (!blocker.open(QIODevice::WriteOnly))
        return 3;
    blocker.close();
    Logger::init();
    const QMessageLogger logger("blocked.cpp", 1, "f()", "blocked");
    logger.info("lost one");
    logger.info("lost two");
    QMessageLogger(nullptr, 0, nullptr).info("lost default");
    if (!blocker.remove())
        return 4;
    logger.info("kept");
    QMessageLogger(nullptr, 0, nullptr).info("kept default");
    {
        const velkaron::test::FileSizeLimit full(1);
        if (!full.isSet())
            return 5;
        logger.info("lost again");
        QMessageLogger(nullptr, 0, nullptr).info("lost default again");
    }
    logger.info("kept again");
    QMessageLogger(nullptr, 0, nullptr).info("kept default again");
    return 0;
}

// Standard error is a pipe that nobody reads until every thread has logged; then a reader
// comes back and the child logs until its echo flows again. What the reader got is saved.
VELKARON_TEST_CHILD(stalledStandardError)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    const int readEnd = standardErrorToPipe();
    if (readEnd < 0)
        return 3;
    Logger::init();
    logFromThreads("stalled.cpp", "stalled", stalledThreads, stalledLinesPerThread);

    // The reader outlives this function: it is left blocked in its read when the child ends.
    static std::mutex mutex;
    static QByteArray captured;
    std::thread([descriptor = readEnd] {
        char buffer[65536];
        ssize_t size;
        while ((size = read(descriptor, buffer, sizeof buffer)) > 0) {
            const std::lock_guard<std::mutex> lock(mutex);
            captured.append(buffer, int(size));
        }
    }).detach();
    const auto capturedHas = [](const QByteArray &text) {
        const std::lock_guard<std::mutex> lock(mutex);
        return captured.contains(text);
    };

    const QMessageLogger logger("stalled.cpp", 9, "flow()", "stalled");
    int flowing = 0;
    QDeadlineTimer deadline(30000);
    while (!capturedHas("flowing ") && !deadline.hasExpired()) {
        logger.info("flowing %d", flowing++);
        QThread::msleep(20);
    }
    printStdout(QStringLiteral("flowing=%1").arg(flowing));
    const QByteArray last = "flowing " + QByteArray::number(flowing - 1) + " (";
    while (!capturedHas(last) && !deadline.hasExpired())
        QThread::msleep(20);

    QFile saved(QDir::home().filePath(QLatin1String(capturedErrorName)));
    const std::lock_guard<std::mutex> lock(mutex);
    return saved.open(QIODevice::WriteOnly) && saved.write(captured) == captured.size() ? 0 : 4;
}

// Standard error is a pipe whose reader goes away after its first bytes while threads log;
// more lines follow once it is gone for certain.
VELKARON_TEST_CHILD(vanishedReader)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    const int readEnd = standardErrorToPipe();
    if (readEnd < 0)
        return 3;
    std::thread reader([descriptor = readEnd] {
        char buffer[vanishingReaderBytes];
        size_t taken = 0;
        ssize_t size = 0;
        while (taken < sizeof buffer
            && (size = read(descriptor, buffer + taken, sizeof buffer - taken)) > 0)
            taken += size_t(size);
        close(descriptor);
    });
    Logger::init();
    logFromThreads("vanished.cpp", "vanished", threadCount, linesPerThread);
    reader.join();
    const QMessageLogger logger("vanished.cpp", 9, "after()", "vanished");
    for (int n = 0; n < linesAfterTheReader; ++n)
        logger.info("after the reader %d", n);
    return 0;
}

// The file of a category, or the whole day folder, is deleted while the logger runs; the
// child logs until the file is there again.
VELKARON_TEST_CHILD(removedLogFile)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    Logger::init();
    const QMessageLogger gone("gone.cpp", 1, "f()", "gone");
    gone.info("before");
    QMessageLogger(nullptr, 0, nullptr).info("default before");
    const QString goneFile = dayFolder() + QStringLiteral("/robotapp.gone.log");
    const bool removed = qstrcmp(argv[1], "folder") == 0 ? QDir(dayFolder()).removeRecursively()
                                                         : QFile::remove(goneFile);
    if (!removed)
        return 3;
    printStdout(QStringLiteral("removed=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    int waiting = 0;
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(goneFile) && !deadline.hasExpired()) {
        gone.info("waiting %d", waiting++);
        QThread::msleep(50);
    }
    printStdout(QStringLiteral("waiting=%1").arg(waiting));
    gone.info("after one");
    gone.info("after two");
    QMessageLogger(nullptr, 0, nullptr).info("default after");
    return 0;
}

VELKARON_TEST_CHILD(fatal)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    Logger::init();
    QMessageLogger("fatal.cpp", 3, "void die()", "default").fatal("the end");
    printStdout(QStringLiteral("survived"));
    return 0;
}

// A message raised on the logging thread while the logger holds its non-recursive mutex: a
// file of the table closed behind the logger's back makes QIODevice warn from inside the
// write. It must reach standard error only and never lock the mutex again.
VELKARON_TEST_CHILD(reentrant)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    Logger::init();
    LoggerPrivate *d = LoggerAccess::privateOf(Logger::getInstance());
    d->files.value(QStringLiteral("default"))->close();
    QMessageLogger("outer.cpp", 5, "outer()", "default").info("outer message");
    QMessageLogger("next.cpp", 6, "next()", "next").info("next message");
    printStdout(QStringLiteral("returned"));
    return 0;
}

// Logs the messages of loggedTexts(), one a line.
VELKARON_TEST_CHILD(texts)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    Logger::init();
    for (const LoggedText &text : loggedTexts())
        QMessageLogger(
            text.file.constData(), 1, text.function.constData(), text.category.constData())
                .info()
                .noquote()
            << text.message;
    return 0;
}

// The disk fills in the middle of a line; the next line comes once there is room again.
VELKARON_TEST_CHILD(tornLine)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    Logger::init();
    const QMessageLogger logger("torn.cpp", 1, "f()", "torn");
    logger.info("before");
    const qint64 size = QFileInfo(dayFolder() + QStringLiteral("/robotapp.torn.log")).size();
    {
        const velkaron::test::FileSizeLimit full(rlim_t(size + 20));
        if (!full.isSet())
            return 3;
        logger.info("torn %s", QByteArray(100, 't').constData());
    }
    logger.info("after");
    return 0;
}

// A category whose file cannot be opened logs between lines that reach their file.
VELKARON_TEST_CHILD(oneFileFails)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    Logger::init();
    // A folder where the file should be.
    if (!QDir().mkpath(dayFolder() + QStringLiteral("/robotapp.broken.log")))
        return 3;
    const QMessageLogger broken("broken.cpp", 1, "f()", "broken");
    const QMessageLogger working("working.cpp", 1, "f()", "working");
    for (int n = 0; n < 20; ++n) {
        broken.info("lost %d", n);
        working.info("kept %d", n);
    }
    return 0;
}

// The echo's thread cannot start (no process may make another thread), and nobody reads
// standard error, a pipe or with argument 1 "socket" a socket, until the child has logged more
// than it holds: a short line, then lines longer than it takes at once, so that it fills in
// the middle of one. What standard error got is saved in the home.
VELKARON_TEST_CHILD(echoWithoutThread)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    const int readEnd = standardErrorToPipe(qstrcmp(argv[1], "socket") == 0);
    if (readEnd < 0 || fcntl(readEnd, F_SETFL, O_NONBLOCK) != 0)
        return 3;
    QFile saved(QDir::home().filePath(QLatin1String(capturedErrorName)));
    if (!saved.open(QIODevice::WriteOnly))
        return 3;
    Logger::init();
    // No process of the user may make a thread; root is not held to that, nobody is.
    const bool root = geteuid() == 0;
    const rlimit noThreads {0, 0};
    if ((root && (setgid(65534) != 0 || setuid(65534) != 0))
        || setrlimit(RLIMIT_NPROC, &noThreads) != 0)
        return 4;
    try {
        std::thread([] {}).join();
        return 5;
    } catch (const std::system_error &) { }
    const QMessageLogger logger("nothread.cpp", 1, "f()", "default");
    for (int n = 0; n < unreadLines; ++n)
        logger.info(
            "line %d %s", n, QByteArray(n == 0 ? 300 : 8000, n == 0 ? 'p' : 'q').constData());
    printStdout(QStringLiteral("returned"));

    QByteArray captured;
    const auto readAvailable = [&captured, readEnd] {
        char buffer[65536];
        ssize_t size;
        while ((size = read(readEnd, buffer, sizeof buffer)) > 0)
            captured.append(buffer, int(size));
    };
    readAvailable();
    logger.info("after the reader");
    readAvailable();
    const bool written = saved.write(captured) == captured.size() && saved.flush();
    // Leak checking at the exit would need a thread of its own.
    std::_Exit(written ? 0 : 6);
}

// The file of a category is deleted; after a second without lines, one line is logged.
VELKARON_TEST_CHILD(removedThenQuiet)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    Logger::init();
    const QMessageLogger quiet("quiet.cpp", 1, "f()", "quiet");
    quiet.info("before");
    if (!QFile::remove(dayFolder() + QStringLiteral("/robotapp.quiet.log")))
        return 3;
    QThread::msleep(1100);
    quiet.info("after a quiet second");
    return 0;
}

// The log file and standard error, a file too, reach the file-size limit, with SIGXFSZ at
// its default action.
VELKARON_TEST_CHILD(fileSizeLimit)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    const int error = open(
        QFile::encodeName(QDir::home().filePath(QLatin1String(capturedErrorName))).constData(),
        O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (error < 0 || dup2(error, STDERR_FILENO) < 0)
        return 3;
    Logger::init();
    const QMessageLogger logger("limit.cpp", 1, "f()", "limit");
    logger.info("before");
    StandardErrorEcho::instance().drain(30000);
    {
        const velkaron::test::FileSizeLimit full(1);
        if (!full.isSet())
            return 4;
        logger.info("lost");
        StandardErrorEcho::instance().drain(30000);
        printStdout(QStringLiteral("survived"));
    }
    logger.info("after");
    return 0;
}

// Something is put in place of a category's log file or of its day folder: argument 1 tells
// what, and whether before the category's first line or while its file is open. Lines are
// logged in a later second than the change, when the logger looks at its files again; then
// what was put there is taken away and one more line logged. Outside the log folder, the
// folder "outside" of the home holds the file "target.log".
VELKARON_TEST_CHILD(planted)
{
    RobotApp app;
    printStdout(QStringLiteral("day=%1").arg(logDay()));
    const QByteArray what = argv[1];
    const QString outside = QDir::home().filePath(QStringLiteral("outside"));
    if (!QDir().mkpath(outside) || !QDir().mkpath(dayFolder()))
        return 3;
    QFile target(outside + QStringLiteral("/target.log"));
    if (!target.open(QIODevice::WriteOnly) || target.write("outside\n") != 8)
        return 3;
    target.close();
    // A category whose name holds a '/' names a file in a folder of the day folder.
    const QByteArray category = what == "slashInTheCategory" ? "x/y" : "planted";
    const QByteArray file = QFile::encodeName(dayFolder()) + "/robotapp." + category + ".log";
    const QByteArray outsideName = QFile::encodeName(outside);
    const QByteArray targetName = outsideName + "/target.log";
    const QByteArray movedName = outsideName + "/moved.log";
    const QByteArray day = QFile::encodeName(dayFolder());
    const QByteArray dayLink = day + "/robotapp.x";
    if (what == "linkBeforeTheFirstLine" && symlink(targetName.constData(), file.constData()) != 0)
        return 3;
    if (what == "slashInTheCategory" && symlink(outsideName.constData(), dayLink.constData()) != 0)
        return 3;

    Logger::init();
    const QMessageLogger logger("planted.cpp", 1, "f()", category.constData());
    logger.info("before");
    bool planted = true;
    if (what == "linkToAFile" || what == "linkToNothing" || what == "pipe")
        planted = unlink(file.constData()) == 0;
    if (what == "linkToAFile")
        planted = planted && symlink(targetName.constData(), file.constData()) == 0;
    if (what == "linkToNothing")
        planted = planted
            && symlink(QByteArray(outsideName + "/nothing.log").constData(), file.constData()) == 0;
    if (what == "pipe")
        planted = planted && mkfifo(file.constData(), 0600) == 0;
    if (what == "movedAway") {
        planted = rename(file.constData(), movedName.constData()) == 0
            && symlink(movedName.constData(), file.constData()) == 0;
    }
    if (what == "linkForTheDayFolder") {
        planted = QDir(dayFolder()).removeRecursively()
            && symlink(outsideName.constData(), day.constData()) == 0;
    }
    if (what == "dayFolderMovedAway") {
        const QByteArray movedDay = outsideName + "/moved-day";
        planted = rename(day.constData(), movedDay.constData()) == 0
            && symlink(movedDay.constData(), day.constData()) == 0;
    }
    if (!planted)
        return 4;
    const qint64 plantedSecond = QDateTime::currentMSecsSinceEpoch() / 1000;
    while (QDateTime::currentMSecsSinceEpoch() / 1000 <= plantedSecond)
        QThread::msleep(10);
    logger.info("after one");
    logger.info("after two");

    if (what == "linkForTheDayFolder" || what == "dayFolderMovedAway")
        planted = unlink(day.constData()) == 0;
    else if (what != "slashInTheCategory")
        planted = unlink(file.constData()) == 0;
    if (!planted)
        return 5;
    logger.info("made again");
    return 0;
}

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void linesAndFiles();
    void threadsNeverInterleave();
    void vanishedReaderOfStandardError();
    void filesThatCannotBeWrittenAreTold();
    void removedFileIsMadeAgain_data();
    void removedFileIsMadeAgain();
    void stalledStandardErrorSkipsEchoes();
    void fatalMessageIsWrittenBeforeAbort();
    void messageFromInsideTheLoggerGoesToStandardError();
    void everyMessageStaysOnItsLine_data();
    void everyMessageStaysOnItsLine();
    void lineNotWrittenWholeIsTakenBack();
    void failingFileIsToldOnceAmongWorkingOnes();
    void echoWithoutItsThreadNeverWaits_data();
    void echoWithoutItsThreadNeverWaits();
    void removedFileIsFoundAfterAQuietSecond();
    void fileSizeLimitEndsNothing();
    void nothingPutInPlaceLeadsOutOfTheLogFolder_data();
    void nothingPutInPlaceLeadsOutOfTheLogFolder();

private:
    struct Run
    {
        velkaron::test::ChildResult result;
        QString home;
        QString logFolder;
        QMap<QString, QString> values;
    };
    Run runLogging(const char *scenario, const QStringList &arguments = {}, int timeoutMs = 60000);
    QByteArray logFile(const Run &run, const QString &category) const;

    QTemporaryDir m_root;
    // The run of the child "texts", shared by the rows of everyMessageStaysOnItsLine.
    std::optional<Run> m_texts;
};

TestLogger::Run TestLogger::runLogging(
    const char *scenario, const QStringList &arguments, int timeoutMs)
{
    Run run;
    const QString home
        = m_root.filePath(QString::fromLatin1(scenario) + arguments.join(QLatin1Char('-')));
    QDir().mkpath(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    run.logFolder = home + QStringLiteral("/.velkaron/log");
    run.home = home;
    run.result = velkaron::test::runChild(
        QString::fromLatin1(scenario), arguments, environment, timeoutMs);
    for (const QByteArray &line : run.result.standardOutput.split('\n')) {
        const int separator = line.indexOf('=');
        if (separator > 0)
            run.values.insert(QString::fromUtf8(line.left(separator)),
                QString::fromUtf8(line.mid(separator + 1)));
        else if (!line.isEmpty())
            run.values.insert(QString::fromUtf8(line), QString());
    }
    return run;
}

QByteArray TestLogger::logFile(const Run &run, const QString &category) const
{
    QFile file(QStringLiteral("%1/%2/robotapp.%3.log")
                   .arg(run.logFolder, run.values.value(QStringLiteral("day")), category));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Replaces every time stamp by "<time>" after checking that it lies in [before, after].
static QByteArray withoutStamps(QByteArray text, qint64 before, qint64 after)
{
    static const QRegularExpression stamp(
        QStringLiteral("\\] (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d\\d\\d): "));
    QString result = QString::fromUtf8(text);
    QRegularExpressionMatch match;
    int from = 0;
    while ((match = stamp.match(result, from)).hasMatch()) {
        const QDateTime time
            = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss,zzz"));
        const qint64 ms = time.toMSecsSinceEpoch();
        if (!time.isValid() || ms < before || ms > after)
            return "stamp out of range: " + match.captured(1).toUtf8();
        result.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("] <time>: "));
        from = match.capturedStart() + 10;
    }
    return result.toUtf8();
}

void TestLogger::linesAndFiles()
{
    const Run run = runLogging("formats");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    QCOMPARE(run.values.value(QStringLiteral("defaultOpened")), QStringLiteral("true"));
    QCOMPARE(run.values.value(QStringLiteral("sameLogger")), QStringLiteral("true"));
    const qint64 before = run.values.value(QStringLiteral("before")).toLongLong();
    const qint64 after = run.values.value(QStringLiteral("after")).toLongLong();

    const QByteArray macroSuffix = QStringLiteral(" (tst_logger.cpp:%1, %2)\n")
                                       .arg(run.values.value(QStringLiteral("macroLine")),
                                           run.values.value(QStringLiteral("macroFunction")))
                                       .toUtf8();
    const QByteArray defaultLines = "[default][WARNING] <time>: plain warning (:0, )\n"
                                    "[default][WARNING] <time>: through the macro"
        + macroSuffix;
    const QByteArray sipLines
        = "[sip][INFO] <time>: text with %1 and\\na line feed"
          " (sipmaster.cpp:42, void SIPMaster::call(const QString&))\n"
          "[sip][DEBUG] <time>: Привет (sipmaster.cpp:42, void SIPMaster::call(const QString&))\n";
    const QByteArray levelLines = "[levels][DEBUG] <time>: d (levels.cpp:7, f())\n"
                                  "[levels][INFO] <time>: i (levels.cpp:7, f())\n"
                                  "[levels][WARNING] <time>: w (levels.cpp:7, f())\n"
                                  "[levels][CRITICAL] <time>: c (levels.cpp:7, f())\n"
                                  "[levels][INFO] <time>: "
        + mixedText().toUtf8() + " (levels.cpp:7, f())\n";

    // One file per category in the day folder, holding only its own lines.
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("default")), before, after), defaultLines);
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("sip")), before, after), sipLines);
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("levels")), before, after), levelLines);
    const QDir day(run.logFolder + QLatin1Char('/') + run.values.value(QStringLiteral("day")));
    QCOMPARE(day.entryList(QDir::Files, QDir::Name),
        QStringList({QStringLiteral("robotapp.default.log"), QStringLiteral("robotapp.levels.log"),
            QStringLiteral("robotapp.sip.log")}));

    // Standard error receives every line, in the order logged.
    const QByteArray expectedError = defaultLines.left(defaultLines.indexOf('\n') + 1) + sipLines
        + levelLines + defaultLines.mid(defaultLines.indexOf('\n') + 1);
    QCOMPARE(withoutStamps(run.result.standardError, before, after), expectedError);
}

// The lines of logFromThreads(file, category, threadCount, linesPerThread): each whole, and
// each thread's in the order it logged them.
static void verifyThreadLines(
    const QList<QByteArray> &lines, const char *file, const char *category)
{
    const QRegularExpression linePattern(
        QStringLiteral(
            "^\\[%1\\]\\[INFO\\] \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d\\d\\d: thread "
            "(\\d) line (\\d+) ([a-h]{300}) \\(%2:(\\d), run\\(\\)\\)$")
            .arg(QLatin1String(category), QRegularExpression::escape(QLatin1String(file))));
    QCOMPARE(lines.size(), threadCount * linesPerThread);
    QVector<int> next(threadCount, 0);
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = linePattern.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        const int thread = match.captured(1).toInt();
        QCOMPARE(match.captured(4).toInt(), thread);
        QCOMPARE(match.captured(3), QString(300, QLatin1Char('a' + thread)));
        QCOMPARE(match.captured(2).toInt(), next[thread]++);
    }
    QCOMPARE(next, QVector<int>(threadCount, linesPerThread));
}

// The lines of a text that ends with a line feed.
static QList<QByteArray> linesOf(const QByteArray &text)
{
    if (!text.endsWith('\n'))
        return {text};
    return text.left(text.size() - 1).split('\n');
}

void TestLogger::threadsNeverInterleave()
{
    const Run run = runLogging("threads");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);

    for (const QByteArray &output :
        {logFile(run, QStringLiteral("threads")), run.result.standardError}) {
        QVERIFY(output.endsWith('\n'));
        verifyThreadLines(linesOf(output), "worker.cpp", "threads");
        if (QTest::currentTestFailed())
            return;
    }
}

// A write to a pipe whose reader is gone costs the echo, not the process: the files get
// every line, those logged after the reader went included.
void TestLogger::vanishedReaderOfStandardError()
{
    const Run run = runLogging("vanishedReader");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.result.exitCode, 0);

    QList<QByteArray> lines = linesOf(logFile(run, QStringLiteral("vanished")));
    QVERIFY(lines.size() >= linesAfterTheReader);
    const QList<QByteArray> after = lines.mid(lines.size() - linesAfterTheReader);
    lines.erase(lines.end() - linesAfterTheReader, lines.end());
    verifyThreadLines(lines, "vanished.cpp", "vanished");
    for (int n = 0; n < linesAfterTheReader; ++n)
        QVERIFY2(after.at(n).contains(": after the reader " + QByteArray::number(n) + " ("),
            after.at(n).constData());
}

// Lines that cannot reach their files reach standard error, which is told so once for each
// time a file stops taking them.
void TestLogger::filesThatCannotBeWrittenAreTold()
{
    const Run run = runLogging("blockedFolder");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);

    const QString file = QStringLiteral("%1/%2/robotapp.blocked.log")
                             .arg(run.logFolder, run.values.value(QStringLiteral("day")));
    const QString defaultFile = QStringLiteral("%1/%2/robotapp.default.log")
                                    .arg(run.logFolder, run.values.value(QStringLiteral("day")));
    const auto notice = [](const QString &file, const char *reason) {
        return QStringLiteral("[default][WARNING] <time>: Cannot write the log file %1: %2; its "
                              "lines reach standard error only until it takes them again (:0, )\n")
            .arg(file, QLatin1String(reason))
            .toUtf8();
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(withoutStamps(run.result.standardError, 0, now),
        notice(file, "Not a directory")
            + "[blocked][INFO] <time>: lost one (blocked.cpp:1, f())\n"
              "[blocked][INFO] <time>: lost two (blocked.cpp:1, f())\n"
            + notice(defaultFile, "Not a directory")
            + "[default][INFO] <time>: lost default (:0, )\n"
              "[blocked][INFO] <time>: kept (blocked.cpp:1, f())\n"
              "[default][INFO] <time>: kept default (:0, )\n"
            + notice(file, "File too large")
            + "[blocked][INFO] <time>: lost again (blocked.cpp:1, f())\n"
            + notice(defaultFile, "File too large")
            + "[default][INFO] <time>: lost default again (:0, )\n"
              "[blocked][INFO] <time>: kept again (blocked.cpp:1, f())\n"
              "[default][INFO] <time>: kept default again (:0, )\n");
    // Once the folder could be made, the next line of each category opened its file.
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("blocked")), 0, now),
        QByteArray("[blocked][INFO] <time>: kept (blocked.cpp:1, f())\n"
                   "[blocked][INFO] <time>: kept again (blocked.cpp:1, f())\n"));
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("default")), 0, now),
        QByteArray("[default][INFO] <time>: kept default (:0, )\n"
                   "[default][INFO] <time>: kept default again (:0, )\n"));
}

void TestLogger::removedFileIsMadeAgain_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QByteArray>("defaultLines");

    QTest::newRow("day folder") << "folder"
                                << QByteArray("[default][INFO] <time>: default after (:0, )\n");
    QTest::newRow("file") << "file"
                          << QByteArray("[default][INFO] <time>: default before (:0, )\n"
                                        "[default][INFO] <time>: default after (:0, )\n");
}

// The file is looked for once a second: lines of the second it was deleted in may be lost,
// every line of a later second reaches a file made again, not a deleted one.
void TestLogger::removedFileIsMadeAgain()
{
    QFETCH(QString, removed);
    QFETCH(QByteArray, defaultLines);

    const Run run = runLogging("removedLogFile", {removed});
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    const int waiting = run.values.value(QStringLiteral("waiting")).toInt();
    const qint64 removedAt = run.values.value(QStringLiteral("removed")).toLongLong();
    QVERIFY(removedAt > 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    // The file made again holds the lines since some waiting line, and no earlier one.
    const QList<QByteArray> made
        = linesOf(withoutStamps(logFile(run, QStringLiteral("gone")), 0, now));
    QVERIFY2(made.size() >= 2, made.join('\n').constData());
    QCOMPARE(made.mid(made.size() - 2),
        QList<QByteArray>({"[gone][INFO] <time>: after one (gone.cpp:1, f())",
            "[gone][INFO] <time>: after two (gone.cpp:1, f())"}));
    const int first = waiting - (made.size() - 2);
    QVERIFY(first >= 0);
    for (int n = first; n < waiting; ++n)
        QCOMPARE(made.at(n - first),
            "[gone][INFO] <time>: waiting " + QByteArray::number(n) + " (gone.cpp:1, f())");

    // The lines not in it were all stamped in the second of the deletion.
    static const QRegularExpression waitingLine(
        QStringLiteral("^\\[gone\\]\\[INFO\\] (.{23}): waiting (\\d+) "));
    int echoedWaiting = 0;
    for (const QByteArray &line : linesOf(run.result.standardError)) {
        const QRegularExpressionMatch match = waitingLine.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        ++echoedWaiting;
        const qint64 stamped
            = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss,zzz"))
                  .toMSecsSinceEpoch();
        if (match.captured(2).toInt() < first)
            QVERIFY2(stamped / 1000 <= removedAt / 1000, line.constData());
    }
    QCOMPARE(echoedWaiting, waiting);
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("default")), 0, now), defaultLines);
    QCOMPARE(run.result.standardError.count('\n'), 5 + waiting);
}

// Threads keep logging while nobody reads standard error: the files get every line, standard
// error those it took, and each gap is told by a line with the number of lines skipped.
void TestLogger::stalledStandardErrorSkipsEchoes()
{
    // A thread held in the echo's write would keep the child running until it is killed.
    const Run run = runLogging("stalledStandardError", {}, 90000);
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    const int flowing = run.values.value(QStringLiteral("flowing")).toInt();
    QVERIFY(flowing > 0);

    QList<QByteArray> logged = logFile(run, QStringLiteral("stalled")).split('\n');
    QCOMPARE(logged.takeLast(), QByteArray());
    QCOMPARE(logged.size(), stalledThreads * stalledLinesPerThread + flowing);
    QFile capturedFile(QDir(run.home).filePath(QLatin1String(capturedErrorName)));
    QVERIFY(capturedFile.open(QIODevice::ReadOnly));
    QList<QByteArray> echoed = capturedFile.readAll().split('\n');
    QCOMPARE(echoed.takeLast(), QByteArray());

    static const QRegularExpression notice(QStringLiteral(
        "^\\[default\\]\\[WARNING\\] [-0-9: ,]+: Skipped the echo of (\\d+) log lines: "
        "standard error did not take them; the log files have them \\(:0, \\)$"));
    int next = 0; // the logged line that the next echo should show, unless some were skipped
    int told = 0; // lines the notice just before says were skipped
    int notices = 0;
    for (const QByteArray &line : qAsConst(echoed)) {
        const QRegularExpressionMatch match = notice.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            QCOMPARE(told, 0);
            told = match.captured(1).toInt();
            ++notices;
            continue;
        }
        const int at = int(logged.indexOf(line, next));
        QVERIFY2(at >= 0, line.left(80).constData());
        QCOMPARE(at - next, told);
        next = at + 1;
        told = 0;
    }
    QVERIFY(notices > 0);
    // The last line logged was echoed.
    QCOMPARE(next, logged.size());
}

void TestLogger::fatalMessageIsWrittenBeforeAbort()
{
    const Run run = runLogging("fatal");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitStatus, QProcess::CrashExit);
    QVERIFY(!run.values.contains(QStringLiteral("survived")));
    const QByteArray line = "[default][FATAL] <time>: the end (fatal.cpp:3, void die())\n";
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("default")), 0, now), line);
    QVERIFY2(withoutStamps(run.result.standardError, 0, now).startsWith(line),
        run.result.standardError.constData());
}

void TestLogger::messageFromInsideTheLoggerGoesToStandardError()
{
    // Locking the logger's mutex again would hang the child until the time-out.
    const Run run = runLogging("reentrant", {}, 20000);
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    QVERIFY(run.values.contains(QStringLiteral("returned")));

    const QList<QByteArray> lines
        = withoutStamps(run.result.standardError, 0, QDateTime::currentMSecsSinceEpoch())
              .split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines.at(0).contains("QIODevice::write"), lines.at(0).constData());
    // The line did not reach the closed file, which standard error is told.
    QVERIFY2(lines.at(1).startsWith("[default][WARNING] <time>: Cannot write the log file ")
            && lines.at(1).contains("/robotapp.default.log: not open; "),
        lines.at(1).constData());
    QCOMPARE(
        lines.at(2), QByteArray("[default][INFO] <time>: outer message (outer.cpp:5, outer())"));
    QCOMPARE(lines.at(3), QByteArray("[next][INFO] <time>: next message (next.cpp:6, next())"));
    // The nested message reached no file; the logger goes on working after it.
    QVERIFY(!logFile(run, QStringLiteral("default")).contains("QIODevice"));
    QCOMPARE(
        withoutStamps(logFile(run, QStringLiteral("next")), 0, QDateTime::currentMSecsSinceEpoch()),
        QByteArray("[next][INFO] <time>: next message (next.cpp:6, next())\n"));
}

void TestLogger::everyMessageStaysOnItsLine_data()
{
    QTest::addColumn<int>("row");
    const QVector<LoggedText> texts = loggedTexts();
    for (int row = 0; row < texts.size(); ++row)
        QTest::newRow(texts.at(row).name) << row;
}

// Whoever logs it, a message's line breaks, control characters and separators are escaped,
// in the file and on standard error, and a message beyond the bound is cut with a mark that
// says how much; any other text is written as it is.
void TestLogger::everyMessageStaysOnItsLine()
{
    QFETCH(int, row);
    if (!m_texts)
        m_texts = runLogging("texts");
    const Run &run = *m_texts;
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    const QVector<LoggedText> texts = loggedTexts();
    const LoggedText &text = texts.at(row);
    // A forged entry's stamp is replaced too.
    const QString expected = QStringLiteral("[%1][INFO] 2024-05-15 09:30:00,000: %2")
                                 .arg(text.writtenCategory, text.written);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    // Standard error has every line, the file of the category those of its category.
    // Only the row's line loses its stamp: the lines of the bound are long.
    const QList<QByteArray> echoed = linesOf(run.result.standardError);
    QCOMPARE(echoed.size(), texts.size());
    QCOMPARE(QString::fromUtf8(withoutStamps(echoed.at(row), 0, now)),
        QString::fromUtf8(withoutStamps(expected.toUtf8(), 0, now)));
    int ofCategory = 0;
    int rowInFile = 0;
    for (int other = 0; other < texts.size(); ++other) {
        if (texts.at(other).category != text.category)
            continue;
        if (other < row)
            ++rowInFile;
        ++ofCategory;
    }
    const QList<QByteArray> inFile = linesOf(logFile(run, QString::fromUtf8(text.category)));
    QCOMPARE(inFile.size(), ofCategory);
    QCOMPARE(QString::fromUtf8(withoutStamps(inFile.at(rowInFile), 0, now)),
        QString::fromUtf8(withoutStamps(expected.toUtf8(), 0, now)));
}

// A line the disk takes only in part is taken back: the file holds whole lines, and the
// next one starts a line of its own.
void TestLogger::lineNotWrittenWholeIsTakenBack()
{
    const Run run = runLogging("tornLine");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.result.exitCode, 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("torn")), 0, now),
        QByteArray("[torn][INFO] <time>: before (torn.cpp:1, f())\n"
                   "[torn][INFO] <time>: after (torn.cpp:1, f())\n"));
    // Standard error has the line whole.
    QVERIFY(withoutStamps(run.result.standardError, 0, now)
                .contains(
                    "[torn][INFO] <time>: torn " + QByteArray(100, 't') + " (torn.cpp:1, f())\n"));
}

// Lines of a file that cannot be opened, between lines that reach their own file, are told
// once, not once a line.
void TestLogger::failingFileIsToldOnceAmongWorkingOnes()
{
    const Run run = runLogging("oneFileFails");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    const QByteArray error = run.result.standardError;
    QCOMPARE(error.count("Cannot write the log file "), 1);
    QVERIFY2(error.contains("/robotapp.broken.log: "), error.left(400).constData());
    QCOMPARE(error.count("[broken][INFO] "), 20);
    QCOMPARE(linesOf(logFile(run, QStringLiteral("working"))).size(), 20);
}

// Without the echo's thread, a standard error whose reader stalls costs its lines, never the
// logging thread's time: what reaches it is whole lines, and once it takes lines again it is
// told how many it missed.
void TestLogger::echoWithoutItsThreadNeverWaits_data()
{
    QTest::addColumn<QString>("standardError");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("socket") << "socket";
}

void TestLogger::echoWithoutItsThreadNeverWaits()
{
    QFETCH(QString, standardError);
    // A write that waited for the reader would keep the child until it is killed.
    const Run run = runLogging("echoWithoutThread", {standardError}, 60000);
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    QVERIFY(run.values.contains(QStringLiteral("returned")));

    QFile capturedFile(QDir(run.home).filePath(QLatin1String(capturedErrorName)));
    QVERIFY(capturedFile.open(QIODevice::ReadOnly));
    const QByteArray captured = capturedFile.readAll();
    QVERIFY(captured.endsWith('\n'));
    const QList<QByteArray> lines = linesOf(captured);
    static const QRegularExpression loggedLine(
        QStringLiteral("^\\[default\\]\\[INFO\\] [-0-9: ,]+: line (\\d+) (p{300}|q{8000}) "
                       "\\(nothread.cpp:1, f\\(\\)\\)$"));
    int next = 0;
    for (const QByteArray &line : lines.mid(0, lines.size() - 2)) {
        const QRegularExpressionMatch match = loggedLine.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.left(100).constData());
        QCOMPARE(match.captured(1).toInt(), next++);
    }
    QVERIFY(next > 0);
    QVERIFY(next < unreadLines);
    // A line the pipe took in part was finished before them.
    const QByteArray notice = lines.at(lines.size() - 2);
    QVERIFY2(notice.startsWith("[default][WARNING] ")
            && notice.contains(QStringLiteral(": Skipped the echo of %1 log lines")
                                   .arg(unreadLines - next)
                                   .toUtf8()),
        notice.left(200).constData());
    QVERIFY2(lines.last().startsWith("[default][INFO] ")
            && lines.last().endsWith(": after the reader (nothread.cpp:1, f())"),
        lines.last().left(200).constData());
}

// The look for a deleted file comes with the first line of a later second, however long
// the logger was quiet.
void TestLogger::removedFileIsFoundAfterAQuietSecond()
{
    const Run run = runLogging("removedThenQuiet");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    QCOMPARE(withoutStamps(
                 logFile(run, QStringLiteral("quiet")), 0, QDateTime::currentMSecsSinceEpoch()),
        QByteArray("[quiet][INFO] <time>: after a quiet second (quiet.cpp:1, f())\n"));
}

// Beyond the file-size limit, with SIGXFSZ at its default action, the log file and a
// standard error that is a file lose their lines, and the process goes on.
void TestLogger::fileSizeLimitEndsNothing()
{
    const Run run = runLogging("fileSizeLimit");
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.result.exitCode, 0);
    QVERIFY(run.values.contains(QStringLiteral("survived")));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QByteArray lines = "[limit][INFO] <time>: before (limit.cpp:1, f())\n"
                             "[limit][INFO] <time>: after (limit.cpp:1, f())\n";
    QCOMPARE(withoutStamps(logFile(run, QStringLiteral("limit")), 0, now), lines);
    QFile error(QDir(run.home).filePath(QLatin1String(capturedErrorName)));
    QVERIFY(error.open(QIODevice::ReadOnly));
    const QByteArray echoed = withoutStamps(error.readAll(), 0, now);
    QVERIFY2(echoed.startsWith(lines.left(lines.indexOf('\n') + 1)), echoed.constData());
    QVERIFY2(echoed.endsWith(lines.mid(lines.indexOf('\n') + 1)), echoed.constData());
    QVERIFY(!echoed.contains("lost"));
}

void TestLogger::nothingPutInPlaceLeadsOutOfTheLogFolder_data()
{
    QTest::addColumn<QString>("what");
    // The reason standard error is told, once.
    QTest::addColumn<QString>("reason");
    // The log file at the end, made again by the last line (none for a category that names
    // no file).
    QTest::addColumn<QByteArray>("kept");

    const QString link = QStringLiteral("a symbolic link, which is not followed");
    const QByteArray before = "[planted][INFO] <time>: before (planted.cpp:1, f())\n";
    const QByteArray madeAgain = "[planted][INFO] <time>: made again (planted.cpp:1, f())\n";
    QTest::newRow("a link to a file outside, before the first line")
        << "linkBeforeTheFirstLine" << link << madeAgain;
    QTest::newRow("a link to a file outside, in place of the open file")
        << "linkToAFile" << link << madeAgain;
    QTest::newRow("a link to a file outside that does not exist yet")
        << "linkToNothing" << link << madeAgain;
    QTest::newRow("the file moved out of the log folder, a link to it in its place")
        << "movedAway" << link << madeAgain;
    QTest::newRow("a link to a folder outside in place of the day folder")
        << "linkForTheDayFolder" << link << madeAgain;
    // The open file is still reached through the link by its name.
    QTest::newRow("the day folder moved out of the log folder, a link to it in its place")
        << "dayFolderMovedAway" << link << madeAgain;
    // Never waited for: a pipe nobody reads would hold every thread that logs.
    QTest::newRow("a pipe in place of the file")
        << "pipe" << QStringLiteral("not a regular file") << madeAgain;
    QTest::newRow("a link for the folder a category with a '/' names")
        << "slashInTheCategory" << QStringLiteral("not the name of an entry of its folder")
        << QByteArray("<missing>");
}

// What is put in place of a log file or its day folder is never followed out of the log
// folder: its lines reach standard error, which is told why once, and the file is made again
// in the log folder once nothing stands in its way.
void TestLogger::nothingPutInPlaceLeadsOutOfTheLogFolder()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QFETCH(QByteArray, kept);

    // A pipe opened for writing, waiting for its reader, would hold the child until it is
    // killed.
    const Run run = runLogging("planted", {what});
    QVERIFY(run.result.finished);
    QCOMPARE(run.result.exitCode, 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    // Outside, nothing was written or made.
    const QDir outside(QDir(run.home).filePath(QStringLiteral("outside")));
    QStringList outsideFiles {QStringLiteral("target.log")};
    // What was moved out keeps the line it had.
    QString moved;
    if (what == QLatin1String("movedAway"))
        moved = QStringLiteral("moved.log");
    if (what == QLatin1String("dayFolderMovedAway"))
        moved = QStringLiteral("moved-day/robotapp.planted.log");
    if (!moved.isEmpty())
        outsideFiles.prepend(moved.section(QLatin1Char('/'), 0, 0));
    QCOMPARE(outside.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
        outsideFiles);
    QFile target(outside.filePath(QStringLiteral("target.log")));
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("outside\n"));
    if (!moved.isEmpty()) {
        QFile movedFile(outside.filePath(moved));
        QVERIFY(movedFile.open(QIODevice::ReadOnly));
        QCOMPARE(withoutStamps(movedFile.readAll(), 0, now),
            QByteArray("[planted][INFO] <time>: before (planted.cpp:1, f())\n"));
    }

    const QString category = what == QLatin1String("slashInTheCategory")
        ? QStringLiteral("x/y")
        : QStringLiteral("planted");
    QCOMPARE(withoutStamps(logFile(run, category), 0, now), kept);
    const QByteArray echoed = withoutStamps(run.result.standardError, 0, now);
    const QByteArray notice
        = QStringLiteral("Cannot write the log file %1/%2/robotapp.%3.log: %4; ")
              .arg(run.logFolder, run.values.value(QStringLiteral("day")), category, reason)
              .toUtf8();
    QVERIFY2(echoed.count(notice) == 1, echoed.constData());
    QCOMPARE(echoed.count("Cannot write the log file "), 1);
    for (const char *line : {"before", "after one", "after two", "made again"})
        QVERIFY2(echoed.contains(QByteArray(": ") + line + " ("), line);
}

VELKARON_TEST_MAIN(TestLogger)
#include "tst_logger.moc"
