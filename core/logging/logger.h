#pragma once

#include "velkaron_export.h"

#include <QAtomicPointer>
#include <QString>
#include <QtGlobal>

#include <memory>

class LoggerPrivate;

/*
 * The process-wide receiver of every Qt log message. After Logger::init() each message of
 * every library in the process becomes one line
 *
 *     [category][LEVEL] yyyy-MM-dd hh:mm:ss,zzz: text (file.cpp:42, function)
 *
 * appended in the local 8-bit encoding to "<log folder>/<day>/<application>.<category>.log"
 * and echoed to standard error. Whoever logs it, a message stays on its line: line breaks,
 * tabs, the other control characters and the line and paragraph separators of its text and
 * source information are escaped (velkaron::escapedMessageForLog), a lone surrogate as
 * "\uXXXX", and a text beyond 64 Ki UTF-16 units (escapes counted as written) is cut, with a
 * mark that says how many UTF-16 units of it were left out. The cut costs what the line
 * holds, whatever the message's length: what is left out is not looked at.
 *
 * The file has the line before the next message is accepted. A category's file is opened by
 * its first message and kept open for the life of the process, in the folder of the day it
 * was opened; when the file or its folder is deleted or moved meanwhile, the first line of a
 * later second makes them again (in the folder of that day). Below the log folder no link is
 * followed: a link (or a pipe) put in place of a day folder or a file is refused like a file
 * that cannot be opened, so no line leaves the log folder through it. A line that does not
 * reach its file (its folder cannot be made, the disk or the file-size limit refuses it, a
 * link stands in its place) reaches standard
 * error only, and what the file took of it is taken back; standard error is told so, with the
 * file and the reason, once for each file until a line reaches that file again. One mutex
 * serialises whole messages, so lines of different threads never interleave.
 *
 * The echo is written by a thread of its own and never holds up a thread that logs: while
 * standard error lags far behind (a reader that stopped reading), lines are not echoed, and
 * the first line echoed again is preceded by one that says how many were skipped; without
 * that thread (it cannot start) a line that standard error cannot take at once is skipped the
 * same way. What is still waiting for standard error is written when the process ends, unless
 * it takes nothing for two seconds. A fatal message is written to the file, waits for its echo
 * in the same way, and then aborts the process.
 *
 * Nothing calls the logger directly: messages reach it through Qt's message handling.
 */
class VELKARON_EXPORT Logger
{
public:
    Logger();
    virtual ~Logger();

    // Builds the process-wide logger and installs messageHandler. A later call keeps the
    // logger published first and installs the handler again.
    static void init();

    // The published logger, or nullptr before init().
    static Logger *getInstance();

    // Writes one message. A message raised on the same thread while a message is being
    // written (from inside the logger) goes to standard error only.
    void handleMessage(QtMsgType type, const QMessageLogContext &context, QString message);

protected:
    explicit Logger(LoggerPrivate &dd);

    std::unique_ptr<LoggerPrivate> d_ptr;

private:
    Q_DISABLE_COPY(Logger)
    Q_DECLARE_PRIVATE(Logger)

    static QAtomicPointer<Logger> instance;
};

// The handler that Logger::init() installs: hands every message to the published logger.
VELKARON_EXPORT void messageHandler(
    QtMsgType type, const QMessageLogContext &context, const QString &message);
