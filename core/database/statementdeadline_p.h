#pragma once

// Private implementation of StatementDeadline; not part of the library's API.

#include "statementdeadline.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class StatementDeadlinePrivate
{
public:
    StatementDeadlinePrivate() = default;
    // Ends the watching thread.
    virtual ~StatementDeadlinePrivate();

    // The watching thread: shuts the watched socket down once its time is up.
    void watch();

    std::mutex mutex;
    std::condition_variable changed;
    std::thread watcher;
    int socket = -1; // none watched
    std::chrono::steady_clock::time_point due;
    bool cut = false;
    bool quit = false;
    StatementDeadline *q_ptr = nullptr;
};
