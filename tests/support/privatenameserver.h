#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace velkaron::test {

/*
 * A name server of a test's own, on port 53 (which needs root, as the resolver knows no other
 * port) of a loopback address of its own: the address to write into a resolv.conf. It answers
 * the A questions for the names it was given with their IPv4 addresses, in the order given and
 * as often as given; an AAAA question for such a name gets no address, or no answer at all
 * (as from a name server that drops them); a name it does not know gets "no such name", and
 * a name it is told to leave unanswered gets nothing, as from a zone whose servers are down,
 * and one it is told to delay gets its answer that much later, as from a slow zone.
 * Silenced, it takes every question and answers none. Its answers may be changed while it
 * serves. It serves from a thread of its own, so a resolver that blocks the test's thread is
 * answered.
 *
 *     PrivateNameServer server({{"interviewdb.test", {"127.0.0.1"}}});
 *     QVERIFY2(server.start(), qPrintable(server.errorString()));
 *     resolver += "nameserver " + server.address() + '\n';
 */
class PrivateNameServer
{
public:
    explicit PrivateNameServer(const QMap<QString, QStringList> &addresses);
    ~PrivateNameServer();
    PrivateNameServer(const PrivateNameServer &) = delete;
    PrivateNameServer &operator=(const PrivateNameServer &) = delete;

    bool start();
    QString address() const { return m_address; }
    QString errorString() const { return m_error; }

    void setAnswersAAAA(bool answers) { m_answersAAAA = answers; }
    void setSilent(bool silent) { m_silent = silent; }
    // The names it knows from now on, with their addresses.
    void setAddresses(const QMap<QString, QStringList> &addresses);
    // The names whose questions it takes from now on and never answers.
    void setUnanswered(const QStringList &names);
    // The names whose answers it sends from now on only `ms` after their questions.
    void setDelayed(const QStringList &names, int ms);

private:
    void serve();
    // The reply to a question; empty when there is none to give.
    // The reply to a question, and whether it is delayed; empty when there is none to give.
    QByteArray reply(const QByteArray &question, bool *delayed) const;

    mutable std::mutex m_mutex;
    QMap<QString, QStringList> m_addresses; // by name in lower case; under m_mutex
    QSet<QString> m_unanswered; // in lower case; under m_mutex
    QSet<QString> m_delayed; // in lower case; under m_mutex
    int m_delayMs = 0; // under m_mutex
    QString m_address;
    QString m_error;
    int m_socket = -1;
    std::thread m_thread;
    std::atomic<bool> m_answersAAAA {true};
    std::atomic<bool> m_silent {false};
    std::atomic<bool> m_quit {false};
};

} // namespace velkaron::test
