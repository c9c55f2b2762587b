/*
 * Wraps a QThreadPool that the executor owns: execute() packs each function into an AsyncTask that
 * the pool deletes after running it, and the setters pass their values straight to the pool's
 * expiry timeout and thread limit.
 */
#include "asyncexecutor.h"
#include "asyncexecutor_p.h"

#include "asynctask.h"
#include "kandrildebug.h"

#include <QThreadPool>

AsyncExecutor::AsyncExecutor(int maxThreads, QObject *parent)
    : AsyncExecutor(*new AsyncExecutorPrivate, maxThreads, parent)
{ }

AsyncExecutor::AsyncExecutor(AsyncExecutorPrivate &dd, int maxThreads, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    Q_D(AsyncExecutor);
    d->q_ptr = this;
    d->pool = new QThreadPool(this);
    d->pool->setMaxThreadCount(maxThreads);
    // The idle-thread timeout; setRequestTimeout() later changes this same setting.
    d->pool->setExpiryTimeout(AsyncExecutorPrivate::threadExpiryMs);
}

AsyncExecutor::~AsyncExecutor()
{
    Q_D(AsyncExecutor);
    // The pool waits for started and queued tasks before it goes.
    delete d->pool;
}

void AsyncExecutor::execute(std::function<void()> function)
{
    Q_D(AsyncExecutor);
    if (!function) {
        qCWarning(kandril_debug) << "AsyncExecutor: an empty function is not run";
        return;
    }
    // The function is copied into the task, so the caller's function object may go right after
    // this call.
    d->pool->start(new AsyncTask(function), 0);
}

void AsyncExecutor::setRequestTimeout(int msecs)
{
    Q_D(AsyncExecutor);
    d->pool->setExpiryTimeout(msecs);
}

void AsyncExecutor::setMaxthread(int count)
{
    Q_D(AsyncExecutor);
    d->pool->setMaxThreadCount(count);
}
