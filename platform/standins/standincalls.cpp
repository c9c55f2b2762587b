#include "standincalls.h"

#include <QMutexLocker>

void StandinCalls::record(const QString &operation, const QVariantList &arguments)
{
    QList<Reaction> reactions;
    {
        QMutexLocker locker(&m_mutex);
        m_calls.append({operation, arguments});
        // The reactions are copied under the lock, so one attached during the call does not run
        // for it.
        reactions = m_reactions.values(operation);
    }
    // values() lists the latest first; reactions run in the order they were attached, and
    // outside the lock so that they may call the stand-in again.
    for (auto it = reactions.crbegin(); it != reactions.crend(); ++it)
        (*it)(arguments);
}

QList<StandinCalls::Call> StandinCalls::all() const
{
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

QStringList StandinCalls::operations() const
{
    QMutexLocker locker(&m_mutex);
    QStringList names;
    for (const Call &call : m_calls)
        names.append(call.operation);
    return names;
}

int StandinCalls::count(const QString &operation) const
{
    // Counts by building the argument list through every(), which takes the lock itself.
    return every(operation).size();
}

QVariantList StandinCalls::last(const QString &operation) const
{
    const QList<QVariantList> calls = every(operation);
    return calls.isEmpty() ? QVariantList() : calls.last();
}

QList<QVariantList> StandinCalls::every(const QString &operation) const
{
    QMutexLocker locker(&m_mutex);
    QList<QVariantList> arguments;
    for (const Call &call : m_calls) {
        if (call.operation == operation)
            arguments.append(call.arguments);
    }
    return arguments;
}

void StandinCalls::clear()
{
    QMutexLocker locker(&m_mutex);
    m_calls.clear();
}

void StandinCalls::onCall(const QString &operation, Reaction reaction)
{
    QMutexLocker locker(&m_mutex);
    // insert() adds rather than replaces, so several reactions to one operation all run, in the
    // order they were attached.
    m_reactions.insert(operation, std::move(reaction));
}

void StandinCalls::clearReactions()
{
    QMutexLocker locker(&m_mutex);
    m_reactions.clear();
}
