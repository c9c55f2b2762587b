#include "boundedopen.h"

#include "connectionbounds.h"
#include "connectoptions.h"
#include "namelookup.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include <netdb.h>
#include <sys/socket.h>

namespace velkaron::database {

namespace {

// A host entry libpq takes without looking a name up: the default socket folder (empty), a
// socket folder ("/", or "@" for an abstract socket), or an address as the resolver reads one
// before it asks anyone (no blanks, no brackets: libpq passes the entry to it as it is).
bool needsNoLookUp(const QString &host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return true;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *list = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list) != 0)
        return false;
    ::freeaddrinfo(list);
    return true;
}

QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

bool openWithLookUpBound(
    QSqlDatabase &db, std::chrono::steady_clock::time_point lookUpDue, QString *failure)
{
    failure->clear();
    const QString options = db.connectOptions();
    const QMap<QString, QString> given = connectOptionValues(options);
    QString hostText = given.contains(QStringLiteral("host")) ? given.value(QStringLiteral("host"))
                                                              : db.hostName();
    if (hostText.isEmpty())
        hostText = qEnvironmentVariable("PGHOST");
    const QStringList hosts = hostText.split(QLatin1Char(','));
    QStringList names;
    bool addressed = false;
    for (const QString &host : hosts) {
        if (needsNoLookUp(host))
            addressed = true;
        else if (!names.contains(host))
            names << host;
    }
    if (names.isEmpty() || given.contains(QStringLiteral("hostaddr"))
        || !qEnvironmentVariableIsEmpty("PGHOSTADDR")) {
        if (db.open())
            return true;
        *failure = db.lastError().text();
        return false;
    }

    // A port list goes in step with the hosts; a single port serves them all. libpq refuses
    // any other list, which must not come to match the entries that the look-ups leave. libpq
    // takes the ports from the options (an empty value too), else from the driver's port
    // (written before them), else from PGPORT.
    QString portText = qEnvironmentVariable("PGPORT");
    if (given.contains(QStringLiteral("port")))
        portText = given.value(QStringLiteral("port"));
    else if (db.port() != -1)
        portText = QString::number(db.port());
    const QStringList ports = portText.split(QLatin1Char(','));
    if (ports.size() > 1 && ports.size() != hosts.size()) {
        *failure = QStringLiteral("could not match %1 port numbers to %2 hosts")
                       .arg(ports.size())
                       .arg(hosts.size());
        return false;
    }
    const bool portList = ports.size() > 1;

    // An entry that needs no look-up has its address already: the names get the short wait.
    const QVector<LookedUpName> found = lookUpNames(names, lookUpDue, addressed);
    QStringList hostEntries;
    QStringList addressEntries;
    QStringList portEntries;
    QStringList errors;
    // libpq's messages name the addresses only.
    QStringList lookedUpAs;
    for (int i = 0; i < hosts.size(); ++i) {
        const QString &host = hosts.at(i);
        QStringList addresses {QString()};
        if (!needsNoLookUp(host)) {
            const LookedUpName &name = found.at(names.indexOf(host));
            if (name.addresses.isEmpty()) {
                errors << QStringLiteral("the server name \"%1\" could not be looked up: %2")
                              .arg(host, name.error);
                continue;
            }
            addresses = name.addresses;
            const QString form = name.earlier
                ? QStringLiteral("\"%1\" (looked up as %2 before; the name servers did not "
                                 "answer in time)")
                : QStringLiteral("\"%1\" (looked up as %2)");
            lookedUpAs << form.arg(host, addresses.join(QStringLiteral(", ")));
        }
        for (const QString &address : qAsConst(addresses)) {
            hostEntries << host;
            addressEntries << address;
            if (portList)
                portEntries << ports.at(i);
        }
    }
    if (hostEntries.isEmpty()) {
        *failure = errors.join(QStringLiteral("; "));
        return false;
    }

    QString lookedUp = QStringLiteral("host=%1;hostaddr=%2")
                           .arg(quoted(hostEntries.join(QLatin1Char(','))),
                               quoted(addressEntries.join(QLatin1Char(','))));
    if (portList)
        lookedUp += QStringLiteral(";port=") + quoted(portEntries.join(QLatin1Char(',')));
    // The addresses hold for this set-up only: a later one looks the names up again.
    db.setConnectOptions(appendConnectOptions(options, lookedUp));
    const bool opened = db.open();
    db.setConnectOptions(options);
    if (!opened) {
        errors << lookedUpAs.join(QStringLiteral(", ")) + QStringLiteral(": ")
                + db.lastError().text();
        *failure = errors.join(QStringLiteral("; "));
    }
    return opened;
}

} // namespace velkaron::database
