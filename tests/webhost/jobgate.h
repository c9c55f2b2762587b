#pragma once

// Holds the long jobs of a topic handler as they begin, or at a later step (handlerjobs.h), so
// that a test can delete the handler, or the host widget with it, while a job is under way, and
// see that the deletion came back with the job still held: it waited for nothing.
//
//     JobGate gate(QStringLiteral("PrintHandler"));
//     broker.request(constants::PRINT, {{"data", ticket}});
//     QVERIFY(gate.waitUntilHeld());
//     broker.remove(handler);
//     QVERIFY(gate.holding());
//     gate.letGo();
//     QVERIFY(JobGate::waitForJobs());

#include "handlerjobs.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <memory>

namespace velkaron::test {

class JobGate
{
public:
    // A step no job reaches: the gate holds nothing and only counts.
    static constexpr int nowhere = -1;

    // Holds every job of the handler of that name at that step, until let go: 0 as it begins,
    // n at its n-th check of whether its handler is gone (HandlerJobs::setProbe()).
    explicit JobGate(const QString &owner, int step = 0)
        : m_state(std::make_shared<State>())
    {
        m_state->owner = owner;
        m_state->holdAt = step;
        kandril::HandlerJobs::setProbe(
            [state = m_state](const QString &name, int reached) { state->enter(name, reached); });
    }

    ~JobGate()
    {
        kandril::HandlerJobs::setProbe(nullptr);
        letGo();
        waitForJobs();
    }

    JobGate(const JobGate &) = delete;
    JobGate &operator=(const JobGate &) = delete;

    // Until a job is held; false when none began in time.
    bool waitUntilHeld(int timeoutMs = 60000)
    {
        QMutexLocker lock(&m_state->mutex);
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_state->holding) {
            if (!m_state->changed.wait(&m_state->mutex, deadline))
                return m_state->holding;
        }
        return true;
    }

    // Whether a job is held now. A hold ends only when let go, or after a bound long enough
    // that a test waiting for the held job would have shown its hang.
    bool holding() const
    {
        const QMutexLocker lock(&m_state->mutex);
        return m_state->holding;
    }

    // How many jobs of the handler began.
    int begun() const
    {
        const QMutexLocker lock(&m_state->mutex);
        return m_state->begun;
    }

    // How many steps the handler's jobs reached, their beginnings counted.
    int steps() const
    {
        const QMutexLocker lock(&m_state->mutex);
        return m_state->steps;
    }

    // Lets the held job and every later one through.
    void letGo()
    {
        const QMutexLocker lock(&m_state->mutex);
        m_state->open = true;
        m_state->changed.wakeAll();
    }

    // Until every handler's jobs, those of handlers gone included, have ended.
    static bool waitForJobs(int timeoutMs = 60000)
    {
        return kandril::HandlerJobs::pool()->waitForDone(timeoutMs);
    }

private:
    // Shared with the probe, which a job may still call after the gate has gone.
    struct State
    {
        void enter(const QString &name, int step)
        {
            QMutexLocker lock(&mutex);
            if (name != owner)
                return;
            ++steps;
            if (step == 0)
                ++begun;
            if (step != holdAt)
                return;
            const QDeadlineTimer deadline(holdMs);
            holding = true;
            changed.wakeAll();
            while (!open && changed.wait(&mutex, deadline)) { }
            holding = false;
            changed.wakeAll();
        }

        static constexpr int holdMs = 60000;
        QString owner;
        int holdAt = 0;
        mutable QMutex mutex;
        QWaitCondition changed;
        bool holding = false;
        bool open = false;
        int begun = 0;
        int steps = 0;
    };

    std::shared_ptr<State> m_state;
};

} // namespace velkaron::test
