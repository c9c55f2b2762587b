#pragma once

// A local process racing a program's checks of its files, as a thread: it exchanges pairs of
// folder entries (a folder or file and a link, say) atomically, round after round, until it
// is stopped or has done its rounds.

#include <QList>
#include <QPair>
#include <QString>
#include <QThread>

#include <atomic>

namespace velkaron::test {

class EntrySwapper : public QThread
{
public:
    // Each pair names two existing entries of one file system.
    EntrySwapper(const QList<QPair<QString, QString>> &pairs, int rounds);
    // Stops and waits.
    ~EntrySwapper() override;

    void stop();
    // Exchanges that failed; each pair is exchanged once a round.
    int failures() const { return m_failures; }
    int rounds() const { return m_done; }

protected:
    void run() override;

private:
    const QList<QPair<QByteArray, QByteArray>> m_pairs;
    const int m_rounds;
    std::atomic_bool m_stop {false};
    std::atomic_int m_failures {0};
    std::atomic_int m_done {0};
};

} // namespace velkaron::test
