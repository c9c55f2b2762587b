#pragma once

#include "kandril_export.h"

#include <QObject>

#include <functional>
#include <memory>

class AsyncExecutorPrivate;

/*
 * Runs functions on a thread pool of its own, for a host that wants blocking work off the
 * GUI thread. Tasks of equal priority start in the order given; nothing waits for, cancels or
 * collects a single task: a function that has a result for the GUI thread sends it there
 * itself (a queued signal, QMetaObject::invokeMethod).
 *
 * Destroying the executor waits until every started and queued task has finished. A task
 * must therefore never wait for the thread that destroys the executor (usually the GUI
 * thread): no blocking queued call into it, no waiting on its event loop.
 *
 * An empty function is ignored with a warning; an exception thrown by a task is caught and
 * logged on "kandril".
 */
class KANDRIL_EXPORT AsyncExecutor : public QObject
{
    Q_OBJECT

public:
    // At most maxThreads threads; an idle thread ends after 3000 ms.
    explicit AsyncExecutor(int maxThreads, QObject *parent = nullptr);
    ~AsyncExecutor() override;

    void execute(std::function<void()> function);
    // How long, in ms, a pool thread stays idle before it ends (negative: for ever). It
    // limits no task.
    void setRequestTimeout(int msecs);
    void setMaxthread(int count);

protected:
    AsyncExecutor(AsyncExecutorPrivate &dd, int maxThreads, QObject *parent);

    std::unique_ptr<AsyncExecutorPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(AsyncExecutor)
};
