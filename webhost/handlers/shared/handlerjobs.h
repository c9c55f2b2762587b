#pragma once

// Not part of the library's interface: where the topic handlers' long jobs run.

#include "kandril_export.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QThreadPool;

namespace kandril {

/*
 * The long jobs of one topic handler (a camera frame written, a picture loaded, a ticket
 * written), run one after the other in the order given, in threads that the handler's
 * deletion does not wait for. A job works on copies of what it reads and gets the sign that
 * its handler is gone, which it checks between its steps to end early; its result is handed
 * to the handler in the handler's thread, never once the handler is gone.
 *
 * Deleting the object, with its handler, drops the jobs not begun and returns at once: the one
 * running ends at its next check and touches nothing of the handler. A step that cannot be
 * split (Qt's PNG writer, which leaks when its device fails a write) runs to its end.
 *
 * The threads are a pool of the library's, as many as the processors and at least
 * minimumThreads, made with the first job and deleted with the application object, which
 * waits for the jobs still running then; in an orderly exit their handlers are gone by that
 * time, so each ends at its next check.
 */
class KANDRIL_EXPORT HandlerJobs
{
public:
    /*
     * Set once the handler is gone. A job checks it between its steps; for a test's probe
     * (setProbe()) each check is a step of the job.
     */
    class Sign
    {
    public:
        Sign() = default;
        Sign(const Sign &) = delete;
        Sign &operator=(const Sign &) = delete;

        explicit operator bool() const;

    private:
        friend class HandlerJobs;

        std::atomic<bool> m_set {false};
        QString m_owner;
        // The checks of the job under way, read and written in its thread only.
        mutable int m_checks = 0;
    };

    // Each handler has at most one job running, and so has each handler gone until the
    // job's next check: the three handlers of a page and a little more never wait for a
    // thread.
    static constexpr int minimumThreads = 4;

    // The name of the handler, for a test's probe.
    explicit HandlerJobs(const QString &owner);
    ~HandlerJobs();
    HandlerJobs(const HandlerJobs &) = delete;
    HandlerJobs &operator=(const HandlerJobs &) = delete;

    /*
     * Runs work(sign) in a thread of the pool, after the jobs given before, then done() with
     * its result in this object's thread, unless this object has gone meanwhile. Both are
     * copied: each holds copies of what it uses, and done() alone may use the handler.
     */
    template<class Work, class Done> void run(Work work, Done done);

    // The object the results come through, which goes with this one: a handler whose done()
    // may end it (a local event loop of whoever takes a reply) watches it with a QPointer.
    QObject *context() { return &m_context; }

    // The pool of the jobs, for a test that waits for the jobs of handlers gone to end.
    static QThreadPool *pool();

    /*
     * For tests: called in a job's thread at each of its steps, with the owner's name and the
     * step: 0 as the job begins, then 1, 2, ... at each check of its sign, the last one after
     * its work, before its result is handed over. None by default.
     */
    static void setProbe(std::function<void(const QString &owner, int step)> probe);

private:
    // The work of a job, which gives what to do with its result in the owner's thread;
    // nothing when the owner is gone.
    using Job = std::function<std::function<void()>(const Sign &)>;
    struct Shared;

    void enqueue(Job job);
    static void runJobs(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> m_shared;
    QObject m_context;
};

template<class Work, class Done> void HandlerJobs::run(Work work, Done done)
{
    enqueue([work = std::move(work), done = std::move(done)](
                const Sign &gone) mutable -> std::function<void()> {
        auto result = work(gone);
        if (gone)
            return {};
        return [done = std::move(done), result = std::move(result)]() mutable {
            done(std::move(result));
        };
    });
}

} // namespace kandril
