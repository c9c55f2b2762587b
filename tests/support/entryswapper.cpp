/*
 * Runs a thread that exchanges pairs of paths with renameat2 RENAME_EXCHANGE, round after round.
 * Failed exchanges and finished rounds are counted in atomics the test can read while the thread
 * runs. Names are encoded once in the constructor. stop() sets a flag and waits for the thread.
 */
#include "entryswapper.h"

#include <QFile>

#include <cstdio>

#include <fcntl.h>

namespace velkaron::test {

namespace {

QList<QPair<QByteArray, QByteArray>> encoded(const QList<QPair<QString, QString>> &pairs)
{
    QList<QPair<QByteArray, QByteArray>> names;
    for (const auto &pair : pairs)
        names.append({QFile::encodeName(pair.first), QFile::encodeName(pair.second)});
    return names;
}

} // namespace

EntrySwapper::EntrySwapper(const QList<QPair<QString, QString>> &pairs, int rounds)
    : m_pairs(encoded(pairs))
    , m_rounds(rounds)
{ }

EntrySwapper::~EntrySwapper()
{
    stop();
}

void EntrySwapper::stop()
{
    m_stop = true;
    wait();
}

void EntrySwapper::run()
{
    // The stop flag is checked only between rounds, so a round that has begun finishes every pair.
    for (int round = 0; round < m_rounds && !m_stop; ++round) {
        for (const auto &pair : m_pairs) {
            // With AT_FDCWD, relative paths are resolved against the current folder.
            if (renameat2(AT_FDCWD, pair.first.constData(), AT_FDCWD, pair.second.constData(),
                    RENAME_EXCHANGE)
                != 0)
                ++m_failures;
        }
        ++m_done;
    }
}

} // namespace velkaron::test
