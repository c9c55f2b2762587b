// Log lines per second through Qt's logging into the Logger, with one thread and with eight,
// against floors measured in the same run:
//   file+echo: the same bytes written to a file and to standard error, both under one mutex,
//     which is the least work the logger's contract asks for (two outputs, flushed, whole
//     messages in one order on both);
//   file: the same bytes written to a file only, for comparison.
// Prints each rate and the ratios of the logger's time to the floors' (target: at most 1.0
// against file+echo), and fails when the logger's lines and the floors' differ in size.
//
// Then the cut: a message of 4 Mi UTF-16 units against one of 64 Ki, the logger's bound, both
// handed to the logger as Qt's logging hands it a message (qt_message_output, so that what
// Qt's stream would copy of a long text is not counted), of letters, of Cyrillic and of line
// feeds (escaped). Both lines hold the same; prints the ratio of their times (target: at
// most 2.00).
//
// Standard error is sent to /dev/null, so that the echo costs its write but not a terminal's
// drawing; the figures go to standard output. Everything is written below a temporary folder.

#include "locations.h"
#include "logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(bench, "bench")

namespace {

const int linesPerRun = 200000;
const int rounds = 5;
const char text[] = "the robot greets a visitor at the entrance, answer number";
// The source information of the logger's lines, which the floors write too.
const char sourceFile[] = "bench_logger.cpp";
const int sourceLine = 42;
const char sourceFunction[] = "void loggerLine(int)";

// One line formatted as the logger does.
int formatLine(char *line, size_t size, int n)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The local time of a second is worked out once, as the logger does: localtime_r takes
    // a process-wide lock that would slow the floors' threads.
    thread_local time_t localSecond = -1;
    thread_local tm local;
    if (now.tv_sec != localSecond) {
        localtime_r(&now.tv_sec, &local);
        localSecond = now.tv_sec;
    }
    return std::snprintf(line, size,
        "[bench][INFO] %04d-%02d-%02d %02d:%02d:%02d,%03ld: %s %d (%s:%d, %s)\n",
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec, now.tv_nsec / 1000000, text, n, sourceFile, sourceLine, sourceFunction);
}

void writeAll(int fd, const char *data, int size)
{
    if (::write(fd, data, size_t(size)) != size)
        std::abort();
}

// Written and flushed with one system call.
void floorLine(int fd, int n)
{
    char line[512];
    const int size = formatLine(line, sizeof line, n);
    writeAll(fd, line, size);
}

std::mutex echoMutex;

void floorLineWithEcho(int fd, int n)
{
    char line[512];
    const int size = formatLine(line, sizeof line, n);
    const std::lock_guard<std::mutex> lock(echoMutex);
    writeAll(fd, line, size);
    writeAll(STDERR_FILENO, line, size);
}

// What qCInfo() does, with the floors' source information.
void loggerLine(int n)
{
    if (bench().isInfoEnabled())
        QMessageLogger(sourceFile, sourceLine, sourceFunction, bench().categoryName())
            .info("%s %d", text, n);
}

// Messages of the cut's measure: how many a round logs, the long one's size, the bound's.
const int cutMessages = 200;
const int longMessageSize = 4 * 1024 * 1024;
const int boundMessageSize = 64 * 1024;
const char cutCategory[] = "benchcut";

// Seconds for cutMessages messages of the text through the installed handler.
double measureMessages(const QString &message)
{
    const QMessageLogContext context(sourceFile, sourceLine, sourceFunction, cutCategory);
    QElapsedTimer elapsed;
    elapsed.start();
    for (int n = 0; n < cutMessages; ++n)
        qt_message_output(QtInfoMsg, context, message);
    return elapsed.nsecsElapsed() / 1e9;
}

// Empties the log files of the cut's category, so that a round writes into the page cache
// what the one before did rather than growing the folder.
void emptyCutFiles()
{
    QDirIterator files(Locations::path(Locations::Log),
        {QStringLiteral("*.%1.log").arg(QLatin1String(cutCategory))}, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext())
        QFile(files.next()).resize(0);
}

qint64 sizeOfFiles(const QString &folder, const QString &pattern)
{
    qint64 size = 0;
    QDirIterator files(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        size += QFileInfo(files.next()).size();
    return size;
}

// Seconds for linesPerRun lines spread over the given threads.
template<typename WriteLine> double measureOnce(int threads, WriteLine writeLine)
{
    std::vector<QThread *> workers;
    const int share = linesPerRun / threads;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(QThread::create([share, writeLine] {
            for (int n = 0; n < share; ++n)
                writeLine(n);
        }));
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (QThread *worker : workers)
        worker->start();
    for (QThread *worker : workers) {
        worker->wait();
        delete worker;
    }
    return elapsed.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    // The folder table is built from these on first use: keep everything in the temporary
    // folder, the plugin and scripts folders included.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(root.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral(".config"))));
    qputenv("CMAKE_PREFIX_PATH", QFile::encodeName(root.filePath(QStringLiteral("prefix"))));
    qputenv("ROS_PACKAGE_PATH", QFile::encodeName(root.filePath(QStringLiteral("ros"))));
    qputenv("ROS_HOME", QFile::encodeName(root.filePath(QStringLiteral("ros/.ros"))));
    QDir().mkpath(root.filePath(QStringLiteral("ros/velkaron_scripts")));
    QFile manifest(root.filePath(QStringLiteral("ros/velkaron_scripts/package.xml")));
    if (!manifest.open(QIODevice::WriteOnly))
        return 1;
    manifest.write("<package format=\"2\"><name>velkaron_scripts</name><version>1.0.0</version>"
                   "<description>scripts</description><maintainer email=\"a@b.c\">a</maintainer>"
                   "<license>MIT</license></package>\n");
    manifest.close();
    QCoreApplication app(argc, argv);

    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    Logger::init();

    const QByteArray floorPath = QFile::encodeName(root.filePath(QStringLiteral("floor.log")));
    const int floorFile = open(floorPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    struct Result
    {
        int threads;
        double floorSeconds;
        double echoSeconds;
        double loggerSeconds;
    };
    std::vector<Result> results;
    for (const int threads : {1, 8}) {
        // The best of a few rounds, each measuring all three in turn, so that a busy machine
        // weighs on them alike.
        Result result {threads, 1e9, 1e9, 1e9};
        for (int round = 0; round < rounds; ++round) {
            result.floorSeconds = qMin(result.floorSeconds,
                measureOnce(threads, [floorFile](int n) { floorLine(floorFile, n); }));
            result.echoSeconds = qMin(result.echoSeconds,
                measureOnce(threads, [floorFile](int n) { floorLineWithEcho(floorFile, n); }));
            result.loggerSeconds = qMin(result.loggerSeconds, measureOnce(threads, loggerLine));
        }
        results.push_back(result);
    }
    close(floorFile);

    struct CutResult
    {
        const char *text;
        double boundSeconds;
        double longSeconds;
    };
    std::vector<CutResult> cuts;
    const std::pair<const char *, QChar> texts[] = {
        {"letters   ", QChar(u'x')}, {"Cyrillic  ", QChar(0x0451)}, {"line feeds", QChar(u'\n')}};
    for (const auto &[name, letter] : texts) {
        const QString bound(boundMessageSize, letter);
        const QString longer(longMessageSize, letter);
        CutResult cut {name, 1e9, 1e9};
        for (int round = 0; round < rounds; ++round) {
            emptyCutFiles();
            cut.boundSeconds = qMin(cut.boundSeconds, measureMessages(bound));
            emptyCutFiles();
            cut.longSeconds = qMin(cut.longSeconds, measureMessages(longer));
        }
        cuts.push_back(cut);
    }

    // Standard error stays /dev/null: the echo's thread may still be writing the long lines.
    for (const Result &result : results) {
        std::printf("%d thread%s: ratio to file+echo: %.2f (target <= 1.00), ratio to file: %.2f\n",
            result.threads, result.threads == 1 ? " " : "s",
            result.loggerSeconds / result.echoSeconds, result.loggerSeconds / result.floorSeconds);
        std::printf(
            "  logger %.0f lines/s, floor file+echo %.0f lines/s, floor file %.0f lines/s\n",
            linesPerRun / result.loggerSeconds, linesPerRun / result.echoSeconds,
            linesPerRun / result.floorSeconds);
    }
    for (const CutResult &cut : cuts) {
        std::printf("cut, %s: ratio of a 4 Mi-unit message to a 64 Ki one: %.2f (target <= 2.00)\n",
            cut.text, cut.longSeconds / cut.boundSeconds);
        std::printf("  64 Ki %.3f ms, 4 Mi %.3f ms a message\n",
            cut.boundSeconds * 1000 / cutMessages, cut.longSeconds * 1000 / cutMessages);
    }
    // Both floors wrote every line the logger wrote: the same lines make twice its bytes.
    const qint64 loggerBytes
        = sizeOfFiles(Locations::path(Locations::Log), QStringLiteral("*.bench.log"));
    const qint64 floorBytes = QFileInfo(QFile::decodeName(floorPath)).size();
    if (floorBytes != 2 * loggerBytes) {
        std::printf("the floors wrote %lld bytes, not twice the logger's %lld\n",
            static_cast<long long>(floorBytes), static_cast<long long>(loggerBytes));
        return 1;
    }
    return 0;
}
