#include "namelookup.h"

#include "connectionbounds.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

namespace velkaron::database {

namespace {

struct Found
{
    QStringList addresses;
    QString error;
    // The name servers answered that the name has no address (rather than not answering).
    bool noAddress = false;
};

struct LookUp
{
    // Counts toward maxNameLookUps.
    bool needsNameServer = true;
    // Both under Names::mutex.
    bool done = false;
    Found result;
};

// The look-ups running and the last addresses found, by name. Never freed: a look-up may
// still run while the process ends.
struct Names
{
    std::mutex mutex;
    // Told whenever a look-up ends: a caller waits for the names it asked for together.
    std::condition_variable ended;
    QHash<QString, std::shared_ptr<LookUp>> running;
    QHash<QString, QStringList> known;
};

Names &table()
{
    static Names *const instance = new Names;
    return *instance;
}

Found resolve(const QString &name)
{
    Found found;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int failure = ::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &list);
    if (failure != 0) {
        found.error = QString::fromLocal8Bit(::gai_strerror(failure));
        found.noAddress
            = failure == EAI_NONAME || failure == EAI_NODATA || failure == EAI_ADDRFAMILY;
        return found;
    }
    for (const addrinfo *entry = list; entry; entry = entry->ai_next) {
        char address[NI_MAXHOST];
        if (::getnameinfo(entry->ai_addr, entry->ai_addrlen, address, sizeof address, nullptr, 0,
                NI_NUMERICHOST)
            == 0) {
            // An answer may list an address twice (a hosts file, a name server): libpq would
            // try it, and wait the connect time-out for it, once for each.
            const QString text = QString::fromLatin1(address);
            if (!found.addresses.contains(text))
                found.addresses << text;
        }
    }
    ::freeaddrinfo(list);
    if (found.addresses.isEmpty()) {
        found.error = QStringLiteral("no address");
        found.noAddress = true;
    }
    return found;
}

void run(const std::shared_ptr<LookUp> &lookUp, const QString &name)
{
    ::pthread_setname_np(::pthread_self(), "name look-up");
    Found result = resolve(name);
    Names &all = table();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        all.running.remove(name);
        if (!result.addresses.isEmpty())
            all.known.insert(name, result.addresses);
        else if (result.noAddress)
            all.known.remove(name);
        lookUp->result = std::move(result);
        lookUp->done = true;
    }
    all.ended.notify_all();
}

// Of the names, those the hosts file lists (compared as the resolver does, in any case).
QSet<QString> listedInHostsFile(const QStringList &names)
{
    QSet<QString> wanted;
    for (const QString &name : names)
        wanted.insert(name.toLower());
    QSet<QString> listed;
    QFile hosts(QStringLiteral("/etc/hosts"));
    if (!hosts.open(QIODevice::ReadOnly))
        return listed;
    while (!hosts.atEnd()) {
        QByteArray line = hosts.readLine();
        const int comment = line.indexOf('#');
        if (comment >= 0)
            line.truncate(comment);
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The address, then its names.
        for (int i = 1; i < fields.size(); ++i) {
            const QString name = QString::fromUtf8(fields.at(i)).toLower();
            if (wanted.contains(name))
                listed.insert(name);
        }
    }
    QSet<QString> found;
    for (const QString &name : names) {
        if (listed.contains(name.toLower()))
            found.insert(name);
    }
    return found;
}

} // namespace

QVector<LookedUpName> lookUpNames(
    const QStringList &names, std::chrono::steady_clock::time_point due, bool othersHaveAddresses)
{
    const auto start = std::chrono::steady_clock::now();
    const QSet<QString> inHostsFile = listedInHostsFile(names);
    QVector<LookedUpName> results(names.size());
    QVector<std::shared_ptr<LookUp>> lookUps(names.size());
    QVector<QStringList> known(names.size());
    Names &all = table();
    std::unique_lock<std::mutex> lock(all.mutex);
    int others = 0;
    for (auto running = all.running.cbegin(); running != all.running.cend(); ++running) {
        if (running.value()->needsNameServer && !names.contains(running.key()))
            ++others;
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        known[i] = all.known.value(name);
        lookUps[i] = all.running.value(name);
        if (lookUps.at(i))
            continue;
        const bool needsNameServer = !inHostsFile.contains(name);
        if (needsNameServer && others >= maxNameLookUps) {
            results[i].error = QStringLiteral("%1 look-ups of other names are still running")
                                   .arg(maxNameLookUps);
            continue;
        }
        auto lookUp = std::make_shared<LookUp>();
        lookUp->needsNameServer = needsNameServer;
        try {
            std::thread(run, lookUp, name).detach();
        } catch (const std::system_error &error) {
            results[i].error = QStringLiteral("no thread for the look-up: %1")
                                   .arg(QString::fromLocal8Bit(error.what()));
            continue;
        }
        all.running.insert(name, lookUp);
        lookUps[i] = lookUp;
    }

    // What each name has now: the fresh answer's addresses, else those kept, unless the name
    // servers answered that the name has none. True while its look-up still runs.
    const auto take = [&results, &lookUps, &known](int i) {
        LookedUpName &result = results[i];
        const LookUp *lookUp = lookUps.at(i).get();
        const bool answered = lookUp && lookUp->done;
        if (answered && !lookUp->result.addresses.isEmpty()) {
            result.addresses = lookUp->result.addresses;
            result.earlier = false;
            result.error.clear();
        } else if (!known.at(i).isEmpty() && !(answered && lookUp->result.noAddress)) {
            result.addresses = known.at(i);
            result.earlier = true;
            result.error.clear();
        } else {
            result.addresses.clear();
            result.earlier = false;
            if (answered)
                result.error = lookUp->result.error;
        }
        return lookUp && !answered;
    };
    // Once a name of the list has addresses, the call can go on with them: the others are
    // waited for nameLookUpMs more at most. Addresses kept from before, and the caller's other
    // entries, count from the start.
    std::optional<std::chrono::steady_clock::time_point> since;
    auto until = due;
    for (bool first = true;; first = false) {
        bool waiting = false;
        bool some = false;
        for (int i = 0; i < names.size(); ++i) {
            waiting = take(i) || waiting;
            some = some || !results.at(i).addresses.isEmpty();
        }
        some = some || othersHaveAddresses;
        const auto now = std::chrono::steady_clock::now();
        if (!some)
            since.reset();
        else if (!since)
            since = first ? start : now;
        until = since ? std::min(due, *since + std::chrono::milliseconds(nameLookUpMs)) : due;
        if (!waiting || now >= until)
            break;
        all.ended.wait_until(lock, until);
    }

    const auto waited
        = std::chrono::duration_cast<std::chrono::milliseconds>(until - start).count();
    for (int i = 0; i < names.size(); ++i) {
        LookedUpName &result = results[i];
        if (result.addresses.isEmpty() && lookUps.at(i) && !lookUps.at(i)->done)
            result.error = QStringLiteral("no answer from the name servers within %1 s")
                               .arg(std::max<qint64>(waited, 0) / 1000.0, 0, 'f', 1);
    }
    return results;
}

} // namespace velkaron::database
