// Log lines per second through Qt's logging into the Logger, with one thread and with eight,
// against floors measured in the same run:
//   file: the same line formatted and written, flushed, to a file directly;
//   file+echo: the same line also written to standard error, both writes under one mutex,
//     which is the work the logger's contract asks for (two outputs, whole messages in one
//     order on both).
// Prints each rate and the ratios of the logger's time to the floors' (target: at most 1.3
// against the file floor). Each write is a system call: where they are dear, as in a
// virtual machine, the echo alone costs nearly a second write to a file.
//
// Standard error is sent to /dev/null while measuring, so that the echo costs its write but
// not a terminal's drawing. Everything is written below a temporary folder.

#include "logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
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

// One line formatted as the logger does.
int formatLine(char *line, size_t size, int n)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return std::snprintf(line, size,
        "[bench][INFO] %04d-%02d-%02d %02d:%02d:%02d,%03ld: %s %d (bench_logger.cpp:%d, %s)\n",
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec, now.tv_nsec / 1000000, text, n, __LINE__, Q_FUNC_INFO);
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

void loggerLine(int n)
{
    qCInfo(bench, "%s %d", text, n);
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

    const int savedError = dup(STDERR_FILENO);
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

    dup2(savedError, STDERR_FILENO);
    for (const Result &result : results) {
        std::printf("%d thread%s: floor file %.0f lines/s, floor file+echo %.0f lines/s, "
                    "logger %.0f lines/s\n",
            result.threads, result.threads == 1 ? " " : "s", linesPerRun / result.floorSeconds,
            linesPerRun / result.echoSeconds, linesPerRun / result.loggerSeconds);
        std::printf("  ratio to file: %.2f (target <= 1.30), ratio to file+echo: %.2f\n",
            result.loggerSeconds / result.floorSeconds, result.loggerSeconds / result.echoSeconds);
    }
    return 0;
}
