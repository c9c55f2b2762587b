/*
 * Answers DNS questions over UDP from a thread of its own. start() binds a socket to port 53 of a
 * random loopback address and launches serve(). serve() polls the socket, builds each reply
 * through reply(), and sends it at once or queues it until its delay is up. The setters swap
 * lowercased name tables under m_mutex while serve() reads them, and the three flags are atomics
 * read on each turn of the loop.
 */
#include "privatenameserver.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velkaron::test {

namespace {

// Question types as DNS numbers them; a known name asked for any other type gets no error and no
// addresses.
enum : quint16 { typeA = 1, typeAAAA = 28 };

quint16 number16(const QByteArray &bytes, int at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

void append16(QByteArray *bytes, quint16 value)
{
    bytes->append(char(value >> 8));
    bytes->append(char(value & 0xff));
}

} // namespace

PrivateNameServer::PrivateNameServer(const QMap<QString, QStringList> &addresses)
{
    setAddresses(addresses);
}

// serve() sees m_quit within one 50 ms poll, so the join ends soon; the socket is closed only
// after the join, so the thread never uses a closed descriptor.
PrivateNameServer::~PrivateNameServer()
{
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

// Names are lowered here and in reply(), so matching ignores case. Two keys differing only in case
// collapse to the later one in the map's order. The table is built before locking, so serve()
// waits only for the swap.
void PrivateNameServer::setAddresses(const QMap<QString, QStringList> &addresses)
{
    QMap<QString, QStringList> lowered;
    for (auto name = addresses.begin(); name != addresses.end(); ++name)
        lowered.insert(name.key().toLower(), name.value());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_addresses = lowered;
}

void PrivateNameServer::setUnanswered(const QStringList &names)
{
    QSet<QString> lowered;
    for (const QString &name : names)
        lowered.insert(name.toLower());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unanswered = lowered;
}

void PrivateNameServer::setDelayed(const QStringList &names, int ms)
{
    QSet<QString> lowered;
    for (const QString &name : names)
        lowered.insert(name.toLower());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delayed = lowered;
    m_delayMs = ms;
}

bool PrivateNameServer::start()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        m_error = QStringLiteral("socket: %1").arg(std::strerror(errno));
        return false;
    }
    // Up to 50 random addresses 127.x.y.z, with x from 100 to 249 and y, z from 1 to 249; the same
    // socket is reused and only the last bind error is kept.
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto *random = QRandomGenerator::global();
        const quint32 address = (127u << 24) | (random->bounded(100, 250) << 16)
            | (random->bounded(1, 250) << 8) | random->bounded(1, 250);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_port = htons(53);
        where.sin_addr.s_addr = htonl(address);
        if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&where), sizeof where) == 0) {
            char text[INET_ADDRSTRLEN];
            m_address
                = QString::fromLatin1(::inet_ntop(AF_INET, &where.sin_addr, text, sizeof text));
            m_thread = std::thread([this] { serve(); });
            return true;
        }
        m_error = QStringLiteral("bind to port 53: %1").arg(std::strerror(errno));
    }
    return false;
}

void PrivateNameServer::serve()
{
    // Delayed answers, in the order they are due (the delay is the same for all).
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        QByteArray answer;
        sockaddr_in to;
        socklen_t toSize;
    };
    std::deque<Pending> pending;
    const auto send = [this](const QByteArray &answer, const sockaddr_in &to, socklen_t toSize) {
        ::sendto(m_socket, answer.constData(), size_t(answer.size()), 0,
            reinterpret_cast<const sockaddr *>(&to), toSize);
    };
    while (!m_quit) {
        const auto now = std::chrono::steady_clock::now();
        // Sends each queued answer that is due; while silenced they are dropped unsent.
        while (!pending.empty() && pending.front().due <= now) {
            if (!m_silent)
                send(pending.front().answer, pending.front().to, pending.front().toSize);
            pending.pop_front();
        }
        int waitMs = 50;
        if (!pending.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                pending.front().due - now);
            // duration_cast truncates, so the +1 keeps poll from waking just before the due time:
            // 12.7 ms left gives 12 + 1 = 13 ms. With nothing queued, the loop still wakes every
            // 50 ms to see m_quit.
            waitMs = std::min<int>(waitMs, int(left.count()) + 1);
        }
        pollfd waiting {m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, waitMs) <= 0)
            continue;
        char buffer[512];
        sockaddr_in from {};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(
            m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size <= 0 || m_silent)
            continue;
        bool delayed = false;
        const QByteArray answer = reply(QByteArray(buffer, int(size)), &delayed);
        if (answer.isEmpty())
            continue;
        if (!delayed) {
            send(answer, from, fromSize);
            continue;
        }
        // The delay is read when the question arrives, so a later setDelayed() leaves answers
        // already queued as they are.
        int delayMs = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            delayMs = m_delayMs;
        }
        pending.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
            answer, from, fromSize});
    }
}

QByteArray PrivateNameServer::reply(const QByteArray &question, bool *delayed) const
{
    // A header of 12 bytes and one question: its name in labels, its type and class.
    if (question.size() < 12 || number16(question, 4) != 1)
        return {};
    // Each label is a length byte and that many bytes, ended by a zero byte: for db.test the bytes
    // 2 d b 4 t e s t 0 give db and test.
    int at = 12;
    QStringList labels;
    while (at < question.size() && question.at(at) != 0) {
        const int length = quint8(question.at(at));
        // A length over 63 also rejects a compression pointer (first byte 0xc0 or more); the >=
        // keeps room for the ending zero byte.
        if (length > 63 || at + 1 + length >= question.size())
            return {};
        labels << QString::fromLatin1(question.mid(at + 1, length));
        at += 1 + length;
    }
    at += 1;
    if (at + 4 > question.size())
        return {};
    const quint16 type = number16(question, at);
    at += 4;
    const QString name = labels.join(QLatin1Char('.')).toLower();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_unanswered.contains(name))
        return {};
    *delayed = m_delayed.contains(name);
    const bool known = m_addresses.contains(name);
    // With AAAA answers on, such a question gets no error and no addresses, since only A questions
    // list any.
    if (known && type == typeAAAA && !m_answersAAAA)
        return {};

    // Copies the header and question only, so any records after the question are cut off; that is
    // why bytes 8 to 11, their counts, are zeroed.
    QByteArray answer = question.left(at);
    // A response with the question's id and "recursion desired", recursion available; no
    // such name or no error.
    answer[2] = char(0x80 | 0x04 | (question.at(2) & 0x01));
    answer[3] = char(0x80 | (known ? 0 : 3));
    const QStringList addresses = known && type == typeA ? m_addresses.value(name) : QStringList();
    answer[6] = 0;
    answer[7] = char(addresses.size());
    for (int i = 8; i < 12; ++i)
        answer[i] = 0;
    for (const QString &address : addresses) {
        in_addr numeric {};
        // An address that is not dotted IPv4 drops the whole reply, leaving the question
        // unanswered.
        if (::inet_pton(AF_INET, address.toLatin1().constData(), &numeric) != 1)
            return {};
        // A DNS compression pointer to offset 12, where the question's name begins.
        append16(&answer, 0xc00c); // the question's name
        append16(&answer, typeA);
        append16(&answer, 1); // class IN
        append16(&answer, 0);
        append16(&answer, 60); // time to live
        append16(&answer, 4);
        answer.append(reinterpret_cast<const char *>(&numeric), 4);
    }
    return answer;
}

} // namespace velkaron::test
