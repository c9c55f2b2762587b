#include "namelookup.h"

#include "connectionbounds.h"

#include <QHash>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace velkaron::database {

namespace {

struct LookUp
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    LookedUpName result;
};

// The look-ups running, by name. Never freed: a look-up may still run while the process
// ends.
struct Running
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<LookUp>> byName;
};

Running &running()
{
    static Running *const instance = new Running;
    return *instance;
}

LookedUpName resolve(const QString &name)
{
    LookedUpName found;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int failure = ::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &list);
    if (failure != 0) {
        found.error = QString::fromLocal8Bit(::gai_strerror(failure));
        return found;
    }
    for (const addrinfo *entry = list; entry; entry = entry->ai_next) {
        char address[NI_MAXHOST];
        if (::getnameinfo(entry->ai_addr, entry->ai_addrlen, address, sizeof address, nullptr, 0,
                NI_NUMERICHOST)
            == 0) {
            const QString text = QString::fromLatin1(address);
            if (!found.addresses.contains(text))
                found.addresses << text;
        }
    }
    ::freeaddrinfo(list);
    if (found.addresses.isEmpty())
        found.error = QStringLiteral("no address");
    return found;
}

void run(const std::shared_ptr<LookUp> &lookUp, const QString &name)
{
    LookedUpName result = resolve(name);
    {
        std::lock_guard<std::mutex> lock(running().mutex);
        running().byName.remove(name);
    }
    {
        std::lock_guard<std::mutex> lock(lookUp->mutex);
        lookUp->result = std::move(result);
        lookUp->done = true;
    }
    lookUp->finished.notify_all();
}

// The running look-up of the name, or a new one; null with the reason when none may start.
std::shared_ptr<LookUp> start(const QString &name, QString *refusal)
{
    Running &all = running();
    std::lock_guard<std::mutex> lock(all.mutex);
    std::shared_ptr<LookUp> lookUp = all.byName.value(name);
    if (lookUp)
        return lookUp;
    if (all.byName.size() >= maxNameLookUps) {
        *refusal
            = QStringLiteral("%1 look-ups of other names are still running").arg(maxNameLookUps);
        return nullptr;
    }
    lookUp = std::make_shared<LookUp>();
    try {
        std::thread(run, lookUp, name).detach();
    } catch (const std::system_error &error) {
        *refusal = QStringLiteral("no thread for the look-up: %1")
                       .arg(QString::fromLocal8Bit(error.what()));
        return nullptr;
    }
    all.byName.insert(name, lookUp);
    return lookUp;
}

} // namespace

QVector<LookedUpName> lookUpNames(const QStringList &names, std::chrono::milliseconds wait)
{
    const auto due = std::chrono::steady_clock::now() + wait;
    QVector<LookedUpName> results(names.size());
    QVector<std::shared_ptr<LookUp>> lookUps(names.size());
    for (int i = 0; i < names.size(); ++i)
        lookUps[i] = start(names.at(i), &results[i].error);
    for (int i = 0; i < names.size(); ++i) {
        if (!lookUps.at(i))
            continue;
        LookUp &lookUp = *lookUps.at(i);
        std::unique_lock<std::mutex> lock(lookUp.mutex);
        if (lookUp.finished.wait_until(lock, due, [&lookUp] { return lookUp.done; }))
            results[i] = lookUp.result;
        else
            results[i].error
                = QStringLiteral("no answer from the name servers within %1 ms").arg(wait.count());
    }
    return results;
}

} // namespace velkaron::database
