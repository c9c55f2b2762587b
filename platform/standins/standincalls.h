#pragma once

#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

/*
 * The record of what a stand-in device or service was asked: every operation, queries
 * included, with its arguments, in the order the calls arrived. A test may also attach
 * reactions to an operation, for instance to emit the signals a real device would send when
 * asked to print; a reaction runs in the stand-in's thread right after the call is recorded
 * and before the stand-in answers, so it may also change that answer.
 *
 * The record is locked: a stand-in may live in another thread than the test that reads it.
 */
class StandinCalls
{
public:
    struct Call
    {
        QString operation;
        QVariantList arguments;
    };
    using Reaction = std::function<void(const QVariantList &arguments)>;

    void record(const QString &operation, const QVariantList &arguments = {});
    // Records the call and returns the stand-in's answer as it stands once the reactions ran.
    template<typename T>
    T answer(const QString &operation, const T &value, const QVariantList &arguments = {})
    {
        record(operation, arguments);
        return value;
    }

    QList<Call> all() const;
    // The operations in the order they were asked.
    QStringList operations() const;
    int count(const QString &operation) const;
    // Arguments of the latest call of the operation; empty when it was never asked.
    QVariantList last(const QString &operation) const;
    // Arguments of every call of the operation, oldest first.
    QList<QVariantList> every(const QString &operation) const;
    // Forgets the calls; reactions stay.
    void clear();

    void onCall(const QString &operation, Reaction reaction);
    void clearReactions();

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    QMultiHash<QString, Reaction> m_reactions;
};
