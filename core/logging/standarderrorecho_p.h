#pragma once

// Private implementation of StandardErrorEcho; not part of the library's API.

#include "standarderrorecho.h"

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <mutex>

class StandardErrorEchoPrivate
{
public:
    virtual ~StandardErrorEchoPrivate() = default;

    // Writes what is handed over, in pieces of whole lines, until the process ends.
    void run();
    // Starts the writing thread; false when it cannot run.
    bool start();
    // For want of the thread: writes what standard error takes at once, never waiting for
    // its reader. False when it took nothing, and the lines are dropped. Called under mutex.
    bool writeWithoutThread(const char *data, qsizetype size);

    // Guards everything below; held only to move lines and for writes that never wait.
    std::mutex mutex;
    // Wakes the writer when lines wait for it, and drain() when a piece has been written.
    std::condition_variable linesWaiting;
    std::condition_variable pieceWritten;
    // Lines handed over and not yet taken by the writer.
    QByteArray pending;
    // The writer holds lines taken from pending that it has not written yet.
    bool writing = false;
    bool writerIdle = false;
    bool started = false;
    // The part of a line that writeWithoutThread() could not write yet.
    QByteArray unfinished;
    // Pieces written so far: drain() sees standard error move on.
    std::uint64_t piecesWritten = 0;

    StandardErrorEcho *q_ptr = nullptr;
    Q_DECLARE_PUBLIC(StandardErrorEcho)
};
