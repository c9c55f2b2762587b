#pragma once

// Not part of the library's interface: the private part of AsyncExecutor.

#include "asyncexecutor.h"

class QThreadPool;

class AsyncExecutorPrivate
{
    Q_DECLARE_PUBLIC(AsyncExecutor)

public:
    static constexpr int threadExpiryMs = 3000;

    virtual ~AsyncExecutorPrivate() = default;

    QThreadPool *pool = nullptr; // child of the executor

    AsyncExecutor *q_ptr = nullptr;
};
