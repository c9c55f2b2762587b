#include "handlerjobs.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <deque>

namespace kandril {

namespace {

QMutex &probeMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString &, int)> &probeFunction()
{
    static std::function<void(const QString &, int)> probe;
    return probe;
}

std::function<void(const QString &, int)> currentProbe()
{
    const QMutexLocker lock(&probeMutex());
    return probeFunction();
}

} // namespace

HandlerJobs::Sign::operator bool() const
{
    if (const auto probe = currentProbe())
        probe(m_owner, ++m_checks);
    return m_set;
}

// What the owner and the thread running its jobs share: it lives as long as either holds it.
struct HandlerJobs::Shared
{
    Sign gone;
    QMutex mutex;
    // Under the mutex: where the results go, null once the owner is gone; the jobs not begun;
    // whether a thread of the pool runs them.
    QObject *context = nullptr;
    std::deque<Job> waiting;
    bool running = false;
};

HandlerJobs::HandlerJobs(const QString &owner)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->gone.m_owner = owner;
    m_shared->context = &m_context;
}

HandlerJobs::~HandlerJobs()
{
    std::deque<Job> dropped;
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->gone.m_set = true;
        m_shared->context = nullptr;
        dropped.swap(m_shared->waiting);
    }
    // The jobs not begun go here, with what they hold (a file opened for one, say); a result
    // posted and not taken goes with the context.
}

void HandlerJobs::enqueue(Job job)
{
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->waiting.push_back(std::move(job));
        if (m_shared->running)
            return;
        m_shared->running = true;
    }
    pool()->start([shared = m_shared] { runJobs(shared); });
}

void HandlerJobs::runJobs(const std::shared_ptr<Shared> &shared)
{
    for (;;) {
        Job job;
        {
            const QMutexLocker lock(&shared->mutex);
            if (shared->waiting.empty()) {
                shared->running = false;
                return;
            }
            job = std::move(shared->waiting.front());
            shared->waiting.pop_front();
        }
        shared->gone.m_checks = 0;
        if (const auto probe = currentProbe())
            probe(shared->gone.m_owner, 0);
        std::function<void()> result = job(shared->gone);
        // What the job held goes in this thread, not in the owner's.
        job = nullptr;
        {
            // The owner nulls the context under the mutex before it deletes it, which takes
            // back what was posted to it.
            const QMutexLocker lock(&shared->mutex);
            if (result && shared->context)
                QMetaObject::invokeMethod(shared->context, std::move(result), Qt::QueuedConnection);
        }
        result = nullptr;
    }
}

QThreadPool *HandlerJobs::pool()
{
    static QMutex mutex;
    static QPointer<QThreadPool> pool;
    const QMutexLocker lock(&mutex);
    if (pool)
        return pool;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return QThreadPool::globalInstance();
    // A child of the application object: deleted with it, waiting for the jobs still running,
    // before the process tears down what they use.
    pool = new QThreadPool(application);
    pool->setMaxThreadCount(std::max(minimumThreads, QThread::idealThreadCount()));
    return pool;
}

void HandlerJobs::setProbe(std::function<void(const QString &owner, int step)> probe)
{
    const QMutexLocker lock(&probeMutex());
    probeFunction() = std::move(probe);
}

} // namespace kandril
