#include "childprocess.h"
#include "connectionbounds.h"
#include "databasedefaults.h"
#include "interviewservice.h"
#include "messagecapture.h"
#include "privatenameserver.h"
#include "robotinfo.h"
#include "testdatabase.h"
#include "velkaronhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using velkaron::test::MessageCapture;
using velkaron::test::PrivateNameServer;
using velkaron::test::TestDatabase;

namespace {

QUuid key(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

const QUuid robotKey = key("{99999999-0000-4000-8000-000000000001}");
const QUuid ownerKey = key("{99999999-0000-4000-8000-000000000002}");
const QUuid defaultVisitor = key("{99999999-0000-4000-8000-000000000003}");
const QUuid questionKey = key("{99999999-0000-4000-8000-000000000005}");

// A name in no hosts file, looked up by the name servers.
const char unknownName[] = "interviewdb";
// A name the test's own name servers know.
const char servedName[] = "interviewdb.test";

// How long a set-up waits for a name with no address known yet, as its failure tells it.
QString firstWait()
{
    return QString::number(velkaron::database::firstLookUpDeadlineMs / 1000.0, 'f', 1);
}

// A set-up that may go on with addresses it has waits nameLookUpMs for the other look-ups; one
// with none waits until firstLookUpDeadlineMs after it began. Ending a second before that
// tells the two apart whatever the load, which only makes the short wait longer.
const int wellBeforeTheLongWaitMs = velkaron::database::firstLookUpDeadlineMs - 1000;

// The longest set-up or call of the steps the child saw, from the given one on.
int longestMs(const QJsonArray &steps, int from = 0)
{
    int longest = 0;
    for (int n = from; n < steps.size(); ++n) {
        const QJsonObject step = steps.at(n).toObject();
        longest = std::max(longest, step.value("ms").toInt());
        for (const QJsonValue &call : step.value("calls").toArray())
            longest = std::max(longest, call.toObject().value("ms").toInt());
    }
    return longest;
}

// Whether the first call of the step stored its answer.
bool firstCallStored(const QJsonArray &steps, int step)
{
    return steps.at(step)
        .toObject()
        .value("calls")
        .toArray()
        .first()
        .toObject()
        .value("stored")
        .toBool();
}

// Whether every call of the steps stored its answer.
bool allStored(const QJsonArray &steps)
{
    for (const QJsonValue &step : steps) {
        for (const QJsonValue &call : step.toObject().value("calls").toArray()) {
            if (!call.toObject().value("stored").toBool())
                return false;
        }
    }
    return true;
}

// The exit code of a child that finds no private mount namespace to be had.
const int noPrivateNamespace = 3;

InterviewItemPtr answer()
{
    auto question = ReplicaPtr::create();
    question->setId(ID(0, questionKey));
    question->setType(Replica::Interview);
    auto item = InterviewItemPtr::create();
    FaceInfo face;
    face.setType(FaceInfo::GeneralBase);
    face.setId(3001);
    UserData user;
    user.setInfo(face);
    item->setUser(user);
    item->setQuestion(question);
    item->setAnswer(QStringLiteral("yes"));
    item->setDateTime(QDateTime::currentDateTime());
    return item;
}

// A loopback address of its own, other than 127.0.0.1, chosen at random.
sockaddr_in randomLoopback(quint16 port)
{
    auto *random = QRandomGenerator::global();
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl((127u << 24) | (random->bounded(100, 250) << 16)
        | (random->bounded(1, 250) << 8) | random->bounded(1, 250));
    return where;
}

QString addressText(const sockaddr_in &where)
{
    char text[INET_ADDRSTRLEN];
    return QString::fromLatin1(::inet_ntop(AF_INET, &where.sin_addr, text, sizeof text));
}

// A socket of the given type bound to a loopback address of its own that never answers; its
// address, or an empty text with the reason in `error`.
QString silentSocket(int type, quint16 port, QString *error)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const sockaddr_in where = randomLoopback(port);
        const int socket = ::socket(AF_INET, type, 0);
        if (::bind(socket, reinterpret_cast<const sockaddr *>(&where), sizeof where) == 0
            && (type != SOCK_STREAM || ::listen(socket, 16) == 0)) {
            // Kept open until the process ends.
            return addressText(where);
        }
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(socket);
    }
    return QString();
}

// Puts the text in place of the file for this process alone (a private mount namespace).
bool replaceFile(const QString &path, const QByteArray &text, QString *error)
{
    const QString ours = QDir::tempPath()
        + QStringLiteral("/velkaron-names-%1-%2").arg(::getpid()).arg(QFileInfo(path).fileName());
    QFile file(ours);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    const bool mounted = ::mount(QFile::encodeName(ours).constData(),
                             QFile::encodeName(path).constData(), nullptr, MS_BIND, nullptr)
        == 0;
    if (!mounted)
        *error = QStringLiteral("bind mount on %1: %2").arg(path, std::strerror(errno));
    QFile::remove(ours);
    return mounted;
}

// Passes bytes both ways between a client of the relay and the server's socket until either
// side closes.
void relayConnection(int client, const QByteArray &target)
{
    sockaddr_un to {};
    to.sun_family = AF_UNIX;
    std::strncpy(to.sun_path, target.constData(), sizeof to.sun_path - 1);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[16384];
        for (bool open = true; open;) {
            if (::poll(ends, 2, -1) < 0) {
                open = errno == EINTR;
                continue;
            }
            for (int i = 0; i < 2 && open; ++i) {
                if (ends[i].revents == 0)
                    continue;
                const ssize_t size = ::read(ends[i].fd, buffer, sizeof buffer);
                for (ssize_t sent = 0; open && sent < size;) {
                    const ssize_t n
                        = ::send(ends[1 - i].fd, buffer + sent, size_t(size - sent), MSG_NOSIGNAL);
                    open = n > 0;
                    sent += std::max<ssize_t>(n, 0);
                }
                open = open && size > 0;
            }
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

/*
 * Takes connections at a socket address, an abstract one written as libpq writes one ("@" and
 * the name, which it puts after a NUL, without one after it) or a path, and relays each to the
 * socket of the target path: the server's socket, reached by another name. For as long as the
 * process lives.
 */
bool relaySocket(const QByteArray &name, const QByteArray &target, QString *error)
{
    sockaddr_un where {};
    where.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof where.sun_path) {
        *error = QStringLiteral("no socket address: %1").arg(QString::fromUtf8(name));
        return false;
    }
    const bool abstract = name.startsWith('@');
    std::memcpy(where.sun_path + (abstract ? 1 : 0), name.constData() + (abstract ? 1 : 0),
        size_t(name.size() - (abstract ? 1 : 0)));
    // A path with its NUL.
    const auto length
        = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (abstract ? 0 : 1));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&where), length) != 0
        || ::listen(listener, 16) != 0) {
        *error = QStringLiteral("socket %1: %2").arg(QString::fromUtf8(name), std::strerror(errno));
        return false;
    }
    std::thread([listener, target] {
        for (;;) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                std::thread(relayConnection, client, target).detach();
        }
    }).detach();
    return true;
}

/*
 * A mount namespace of this process's own, whose mounts reach no other namespace. False with
 * the reason; `unavailable` tells that the system gives none: without the right to make one,
 * or where "/" is no mount point (a chroot into a plain folder), so that it cannot be made
 * private and a bind mount would show outside.
 */
bool privateMountNamespace(QString *error, bool *unavailable)
{
    *unavailable = false;
    if (::unshare(CLONE_NEWNS) != 0) {
        *unavailable = errno == EPERM || errno == EINVAL;
        *error = QStringLiteral("no mount namespace of its own: %1").arg(std::strerror(errno));
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *unavailable = errno == EINVAL;
        *error = QStringLiteral("the mounts cannot be made private (\"/\" is no mount point, as "
                                "in a chroot into a plain folder): %1")
                     .arg(std::strerror(errno));
        return false;
    }
    return true;
}

// The address for a kind of entry: "server" (the test's database server), "silent" (a server
// that takes connections and says nothing), "refusing" (nothing listens there), "IPv6
// loopback" (where the server, which takes IPv4 only, does not listen; the resolver puts it
// before IPv4 addresses, as localhost's) or "again" (the entry before it once more).
QString addressOfKind(const QString &kind, const QStringList &before, QString *error)
{
    const quint16 port = quint16(qEnvironmentVariableIntValue("PGPORT"));
    if (kind == QLatin1String("server"))
        return qEnvironmentVariable("PGHOST");
    if (kind == QLatin1String("silent"))
        return silentSocket(SOCK_STREAM, port, error);
    if (kind == QLatin1String("refusing"))
        return addressText(randomLoopback(port));
    if (kind == QLatin1String("IPv6 loopback"))
        return QStringLiteral("::1");
    if (kind == QLatin1String("again") && !before.isEmpty())
        return before.last();
    *error = QStringLiteral("no address of the kind \"%1\"").arg(kind);
    return QString();
}

QMap<QString, QStringList> addressesOfNames(const QJsonObject &names, QString *error)
{
    QMap<QString, QStringList> addresses;
    for (auto name = names.begin(); name != names.end(); ++name) {
        QStringList list;
        for (const QJsonValue &kind : name.value().toArray()) {
            const QString address = addressOfKind(kind.toString(), list, error);
            if (address.isEmpty())
                return {};
            list << address;
        }
        addresses.insert(name.key(), list);
    }
    return addresses;
}

// The folder libpq takes for an empty host entry (DEFAULT_PGSOCKET_DIR of Debian's build).
const char defaultSocketFolder[] = "/var/run/postgresql";
// The port libpq takes for an empty port.
const int libpqDefaultPort = 5432;

/*
 * The names of this process only, as the setup asks: its "nameServers" in that order
 * ("silent": takes the questions and answers none; "answering": a PrivateNameServer with the
 * "records", which leaves the names "unanswered" unanswered and answers the names "delayed"
 * "delayMs" after their questions; "answeringNoAAAA": one that
 * drops the AAAA questions), the resolver "options" and the "search" domains given, and a
 * hosts file with the "hosts" added. The server's socket folder given as "defaultSocketFolder"
 * is put in place of libpq's default one, the "abstractSocket" {"name", "folder"} relays
 * that socket name to the one in the folder, and the "defaultPortSocket" {"folder", "server"}
 * relays the socket of libpq's default port in the folder to the server's in its folder.
 */
bool privateNames(const QJsonObject &setup,
    std::vector<std::unique_ptr<PrivateNameServer>> *servers, QString *error)
{
    const QMap<QString, QStringList> records
        = addressesOfNames(setup.value("records").toObject(), error);
    if (!error->isEmpty())
        return false;
    QByteArray resolver;
    for (const QJsonValue &kind : setup.value("nameServers").toArray()) {
        QString address;
        if (kind.toString() == QLatin1String("silent")) {
            address = silentSocket(SOCK_DGRAM, 53, error);
        } else {
            auto server = std::make_unique<PrivateNameServer>(records);
            server->setAnswersAAAA(kind.toString() != QLatin1String("answeringNoAAAA"));
            QStringList unanswered;
            for (const QJsonValue &name : setup.value("unanswered").toArray())
                unanswered << name.toString();
            server->setUnanswered(unanswered);
            QStringList delayed;
            for (const QJsonValue &name : setup.value("delayed").toArray())
                delayed << name.toString();
            server->setDelayed(delayed, setup.value("delayMs").toInt());
            if (!server->start()) {
                *error = server->errorString();
                return false;
            }
            address = server->address();
            servers->push_back(std::move(server));
        }
        if (address.isEmpty())
            return false;
        resolver += "nameserver " + address.toLatin1() + '\n';
    }
    if (setup.contains("options"))
        resolver += "options " + setup.value("options").toString().toLatin1() + '\n';
    QStringList search;
    for (const QJsonValue &domain : setup.value("search").toArray())
        search << domain.toString();
    if (!search.isEmpty())
        resolver += "search " + search.join(' ').toLatin1() + '\n';

    QFile systemHosts(QStringLiteral("/etc/hosts"));
    if (!systemHosts.open(QIODevice::ReadOnly)) {
        *error = systemHosts.errorString();
        return false;
    }
    QByteArray hosts = systemHosts.readAll() + '\n';
    const QMap<QString, QStringList> listed
        = addressesOfNames(setup.value("hosts").toObject(), error);
    if (!error->isEmpty())
        return false;
    for (auto name = listed.begin(); name != listed.end(); ++name) {
        for (const QString &address : name.value())
            hosts += address.toLatin1() + ' ' + name.key().toLatin1() + '\n';
    }
    if (!replaceFile(QStringLiteral("/etc/resolv.conf"), resolver, error)
        || !replaceFile(QStringLiteral("/etc/hosts"), hosts, error)) {
        return false;
    }
    // libpq's default socket folder, where an empty entry of a host list leads.
    const QString folder = setup.value("defaultSocketFolder").toString();
    if (!folder.isEmpty()
        && ::mount(QFile::encodeName(folder).constData(), defaultSocketFolder, nullptr, MS_BIND,
               nullptr)
            != 0) {
        *error
            = QStringLiteral("bind mount on %1: %2").arg(defaultSocketFolder, std::strerror(errno));
        return false;
    }
    const QByteArray serverSocket = QByteArrayLiteral("/.s.PGSQL.") + qgetenv("PGPORT");
    const QJsonObject abstract = setup.value("abstractSocket").toObject();
    if (!abstract.isEmpty()
        && !relaySocket(abstract.value("name").toString().toUtf8() + serverSocket,
            QFile::encodeName(abstract.value("folder").toString()) + serverSocket, error)) {
        return false;
    }
    const QJsonObject defaultPort = setup.value("defaultPortSocket").toObject();
    return defaultPort.isEmpty()
        || relaySocket(QFile::encodeName(defaultPort.value("folder").toString())
                + QByteArrayLiteral("/.s.PGSQL.") + QByteArray::number(libpqDefaultPort),
            QFile::encodeName(defaultPort.value("server").toString()) + serverSocket, error);
}

// The threads of this process that look a name up.
int lookUpThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "name look-up")
            ++count;
    }
    return count;
}

// Ends the connections of the interview stores from the server's side, and waits until they
// are gone; a store without one opens one at its next call all the same. Only this test's
// stores: other test programs use the same server at the same time.
bool cutStoreConnections(QSqlDatabase db, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select pg_terminate_backend(pid, 60000) from "
                                   "pg_stat_activity where application_name = 'interview' "
                                   "and datname = current_database()"))) {
        *error = QStringLiteral("cutting the connections: %1").arg(query.lastError().text());
        return false;
    }
    while (query.next()) {
        if (!query.value(0).toBool()) {
            *error = QStringLiteral("a connection of a store is not gone");
            return false;
        }
    }
    return true;
}

} // namespace

// Only makes a private mount namespace; exits with noPrivateNamespace and the reason when the
// system gives none.
VELKARON_TEST_CHILD(namespace)
{
    QString error;
    bool unavailable = false;
    if (privateMountNamespace(&error, &unavailable))
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return unavailable ? noPrivateNamespace : 2;
}

/*
 * Behind the names set up as argv[1] asks (see privateNames()), runs its "steps" in turn:
 * {"store": host} constructs a store with the default connection's host set to that (the one
 * before is destroyed first; an empty host leaves the server's name to PGHOST), {"libpq": host}
 * opens a plain clone of the default connection with that host, which tells libpq's own verdict
 * ("opened", "error"), {"calls": n} makes n calls of the store, {"do": "silence"} silences the
 * answering name servers, {"do": "answer", "records": {...}} has them answer those records from
 * now on, {"do": "cut"} ends the stores' connections from the server's side, {"do": "settle"}
 * waits until no look-up runs, {"do": "hold"} locks the table of visitors from the host's
 * connection until {"do": "release"}, so that a store's statement on it waits, and
 * {"do": "rename", "to": name} sets PGHOST. The setup's "connectOptions" are the host's
 * connection options; with "setPort" false the host gives the driver no port, and "PGPORT"
 * replaces the server's in the environment once the connection to it is open. Prints what it saw
 * as JSON: {"steps": [{"ms" (a construction), "calls": [{"ms", "stored"}], "warnings",
 * "notes"}], "lookUpThreads"}.
 */
VELKARON_TEST_CHILD(names)
{
    const QJsonObject setup = QJsonDocument::fromJson(argv[1]).object();
    QString error;
    bool unavailable = false;
    std::vector<std::unique_ptr<PrivateNameServer>> servers;
    if (!privateMountNamespace(&error, &unavailable) || !privateNames(setup, &servers, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QCoreApplication app(argc, argv);
    if (!TestDatabase::configureDefaultConnection(QString(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // The host's connection stays open, as a host keeps it; the stores' clones take the name.
    QSqlDatabase db = QSqlDatabase::database();
    DatabaseDefaults::init(db);
    RobotInfo::init(db);
    // The stores' clones take them; the host's own connection is open already.
    db.setConnectOptions(setup.value("connectOptions").toString());
    if (!setup.value("setPort").toBool(true))
        db.setPort(-1);
    if (setup.contains("PGPORT"))
        qputenv("PGPORT", setup.value("PGPORT").toString().toUtf8());

    MessageCapture capture("interviewservice");
    std::unique_ptr<InterviewService> store;
    QJsonArray steps;
    for (const QJsonValue &value : setup.value("steps").toArray()) {
        const QJsonObject step = value.toObject();
        capture.clear();
        QJsonObject seen;
        QElapsedTimer clock;
        if (step.contains("store")) {
            store.reset();
            db.setHostName(step.value("store").toString());
            clock.start();
            store = std::make_unique<InterviewService>();
            seen.insert("ms", clock.elapsed());
        } else if (step.contains("libpq")) {
            // libpq's own verdict on the host's connection with that host, through the same
            // driver, within the bounds of the store's, so that it ends.
            {
                QSqlDatabase alone = QSqlDatabase::cloneDatabase(db, QStringLiteral("libpq"));
                alone.setHostName(step.value("libpq").toString());
                alone.setConnectOptions(
                    velkaron::database::boundedConnectOptions(db.connectOptions()));
                seen.insert("opened", alone.open());
                seen.insert("error", alone.lastError().text());
            }
            QSqlDatabase::removeDatabase(QStringLiteral("libpq"));
        } else if (step.contains("calls")) {
            QJsonArray calls;
            for (int n = 0; n < step.value("calls").toInt(); ++n) {
                clock.start();
                const bool stored = store->insertAnswer(answer());
                calls.append(QJsonObject {{"ms", clock.elapsed()}, {"stored", stored}});
            }
            seen.insert("calls", calls);
        } else if (step.value("do") == QLatin1String("silence")) {
            for (const auto &server : servers)
                server->setSilent(true);
        } else if (step.value("do") == QLatin1String("answer")) {
            const QMap<QString, QStringList> records
                = addressesOfNames(step.value("records").toObject(), &error);
            if (!error.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 2;
            }
            for (const auto &server : servers)
                server->setAddresses(records);
        } else if (step.value("do") == QLatin1String("hold")) {
            QSqlQuery query(db);
            if (!db.transaction()
                || !query.exec(QStringLiteral("lock table visitors in access exclusive mode"))) {
                std::fprintf(stderr, "hold: %s\n",
                    qPrintable(db.lastError().text() + query.lastError().text()));
                return 2;
            }
        } else if (step.value("do") == QLatin1String("release")) {
            if (!db.rollback()) {
                std::fprintf(stderr, "release: %s\n", qPrintable(db.lastError().text()));
                return 2;
            }
        } else if (step.value("do") == QLatin1String("rename")) {
            qputenv("PGHOST", step.value("to").toString().toUtf8());
        } else if (step.value("do") == QLatin1String("cut")) {
            if (!cutStoreConnections(db, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 2;
            }
        } else if (step.value("do") == QLatin1String("settle")) {
            clock.start();
            while (lookUpThreads() > 0 && clock.elapsed() < 120000)
                QThread::msleep(50);
            if (lookUpThreads() > 0) {
                std::fprintf(stderr, "the look-ups did not end\n");
                return 2;
            }
        }
        seen.insert("warnings", QJsonArray::fromStringList(capture.warnings()));
        QStringList notes;
        for (const velkaron::test::CapturedMessage &message : capture.messages()) {
            if (message.type == QtInfoMsg)
                notes << message.text;
        }
        seen.insert("notes", QJsonArray::fromStringList(notes));
        steps.append(seen);
    }
    const QJsonObject seen {{"steps", steps}, {"lookUpThreads", lookUpThreads()}};
    std::printf("%s\n", QJsonDocument(seen).toJson(QJsonDocument::Compact).constData());
    return 0;
}

/*
 * The interview store behind name servers of the test's own, in a private mount namespace of
 * a child process: silent ones (sockets that take the questions and say nothing), slow ones
 * (the first of two silent, or AAAA questions dropped: the resolver then waits its time-outs)
 * and ones that answer. A call ends within its bound, the name look-up included, and says why
 * it failed; a slow but working name server still lets the store connect and store every
 * answer; the addresses found before serve, after the short wait, when a fresh look-up hangs,
 * until the name servers answer that the name has none; a name with addresses, or an entry
 * that needs no look-up (an address, a socket folder), lets a silent one beside it cost the
 * short wait only, until its addresses are answered away, while an address libpq cannot read
 * counts as none; a name answered shortly before the wait for names ends does not make the
 * set-up outlast it; a reopening call's wait is counted from its start; names from the hosts
 * file still work, each of a name's addresses is tried once, in turn; and look-ups that never
 * return leave a bounded number of threads behind without shutting out names of the hosts file
 * or of the set-up's own.
 */
class TestInterviewServiceNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void silentNameServers_data();
    void silentNameServers();
    void addressesOfAName_data();
    void addressesOfAName();
    void slowNameServers_data();
    void slowNameServers();
    void knownAddressesWhenALookUpHangs_data();
    void knownAddressesWhenALookUpHangs();
    void aSilentNameBesideOneWithAddresses_data();
    void aSilentNameBesideOneWithAddresses();
    void anAddressLibpqCannotReadIsAName_data();
    void anAddressLibpqCannotReadIsAName();
    void aPortListGoesInStepWithTheHosts_data();
    void aPortListGoesInStepWithTheHosts();
    void anAnswerOfNoAddressDropsTheKeptOnes();
    void theLastAddressesDroppedLetTheOthersBeWaitedFor();
    void aReopeningCallCountsItsWaitFromItsStart();
    void aNameAnsweredShortlyBeforeTheDue_data();
    void aNameAnsweredShortlyBeforeTheDue();
    void theSetUpsOwnNamesAreNotCapped_data();
    void theSetUpsOwnNamesAreNotCapped();
    void theSetUpsOwnRunningLookUpsAreNotCapped();
    void lookUpsThatNeverReturnAreBounded();

private:
    // What the child saw; an empty object when it failed.
    QJsonObject run(const QJsonObject &setup);
    int storedAnswers();
    // The first folder in which the test's database server takes connections.
    QString serverSocketFolder();

    TestDatabase m_database;
};

void TestInterviewServiceNames::initTestCase()
{
    const velkaron::test::ChildResult probe = velkaron::test::runChild(QStringLiteral("namespace"));
    if (probe.finished && probe.exitCode == noPrivateNamespace)
        QSKIP(qPrintable(QStringLiteral("the name servers of these tests need a private mount "
                                        "namespace, which this system does not give: %1")
                             .arg(QString::fromLocal8Bit(probe.standardError.trimmed()))));
    QVERIFY2(probe.finished && probe.exitCode == 0, probe.standardError.constData());

    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    QVERIFY2(m_database.execute(
                 QStringLiteral("insert into robot (primarykey, robotid, owner, name) values "
                                "('%1', '%2', '%3', 'Velka');"
                                "insert into defaults (id, pid, pk) values (11, 0, '%4')")
                     .arg(robotKey.toString(), velkaron::exec(QStringLiteral("uname -n")),
                         ownerKey.toString(), defaultVisitor.toString())),
        qPrintable(m_database.errorString()));
}

void TestInterviewServiceNames::init()
{
    QVERIFY2(
        m_database.execute(QStringLiteral("delete from questionary; delete from dbreplication")),
        qPrintable(m_database.errorString()));
}

QJsonObject TestInterviewServiceNames::run(const QJsonObject &setup)
{
    // Before the look-up was bounded, each set-up of the connection waited for the resolver's
    // own time-outs: tens of seconds.
    const velkaron::test::ChildResult child = velkaron::test::runChild(QStringLiteral("names"),
        {QString::fromUtf8(QJsonDocument(setup).toJson(QJsonDocument::Compact))},
        m_database.environment(), 300000);
    if (!child.finished || child.exitCode != 0) {
        qWarning().noquote() << "the child failed:" << child.standardError;
        return {};
    }
    const QJsonObject seen = QJsonDocument::fromJson(child.standardOutput).object();
    // Every set-up and every call ends within the bound of a call; a server name of several
    // addresses adds the connect time-out for each further one.
    const int boundMs = velkaron::database::callDeadlineMs
        + setup.value("furtherAddresses").toInt() * velkaron::database::connectTimeoutSeconds
            * 1000;
    for (const QJsonValue &step : seen.value("steps").toArray()) {
        QList<int> times;
        if (step.toObject().contains("ms"))
            times << step.toObject().value("ms").toInt();
        for (const QJsonValue &call : step.toObject().value("calls").toArray())
            times << call.toObject().value("ms").toInt();
        for (int ms : qAsConst(times)) {
            if (ms >= boundMs) {
                qWarning() << "a set-up or call took" << ms << "ms, more than" << boundMs;
                return {};
            }
        }
    }
    return seen;
}

int TestInterviewServiceNames::storedAnswers()
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(QStringLiteral("select count(*) from questionary, dbreplication where "
                                     "commandsql like '%' || primarykey || '%'"))
            && query.next()
        ? query.value(0).toInt()
        : -1;
}

QString TestInterviewServiceNames::serverSocketFolder()
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(QStringLiteral("show unix_socket_directories")) || !query.next())
        return QString();
    return query.value(0).toString().split(QLatin1Char(',')).first().trimmed();
}

void TestInterviewServiceNames::silentNameServers_data()
{
    QTest::addColumn<QJsonArray>("nameServers");
    QTest::newRow("one, two search domains") << QJsonArray {"silent"};
    QTest::newRow("two, two search domains") << QJsonArray {"silent", "silent"};
}

// Every call fails within the bound of a call and names the name that could not be looked up;
// the look-up still running when the next call comes is waited for, not started again.
void TestInterviewServiceNames::silentNameServers()
{
    QFETCH(QJsonArray, nameServers);
    const QJsonObject seen = run({{"nameServers", nameServers},
        {"search", QJsonArray {"one.invalid", "two.invalid"}},
        {"steps", QJsonArray {QJsonObject {{"store", unknownName}}, QJsonObject {{"calls", 3}}}}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    const QJsonArray calls = steps.at(1).toObject().value("calls").toArray();
    QCOMPARE(calls.size(), 3);
    for (const QJsonValue &call : calls)
        QVERIFY(!call.toObject().value("stored").toBool());
    QVERIFY2(seen.value("lookUpThreads").toInt() <= 1,
        qPrintable(QString::number(seen.value("lookUpThreads").toInt())));

    // The failed opening, then for each call its two statements; the reason is quoted in them:
    // no answer within the wait, or the resolver's own failure once its time-outs have passed.
    QCOMPARE(steps.at(0).toObject().value("warnings").toArray().size(), 1);
    QCOMPARE(steps.at(1).toObject().value("warnings").toArray().size(), 2 * 3);
    const QRegularExpression lookUp(
        QStringLiteral("the server name \\\\\"%1\\\\\" could not be looked up: (no answer from "
                       "the name servers within %2 s|Temporary failure in name resolution)")
            .arg(unknownName)
            .arg(QRegularExpression::escape(firstWait())));
    for (const QJsonValue &step : steps) {
        for (const QJsonValue &warning : step.toObject().value("warnings").toArray())
            QVERIFY2(lookUp.match(warning.toString()).hasMatch(), qPrintable(warning.toString()));
    }
}

void TestInterviewServiceNames::addressesOfAName_data()
{
    // Where the name is found: the hosts file or a name server; its addresses there.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QJsonArray>("addresses");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("tried");
    QTest::newRow("the server's") << "hosts" << QJsonArray {"server"} << true << 1;
    QTest::newRow("a silent one, then the server's")
        << "hosts" << QJsonArray {"silent", "server"} << true << 2;
    QTest::newRow("two silent ones") << "hosts" << QJsonArray {"silent", "silent"} << false << 2;
    QTest::newRow("one silent one twice")
        << "hosts" << QJsonArray {"silent", "again"} << false << 1;
    QTest::newRow("a name server's, one silent one twice")
        << "records" << QJsonArray {"silent", "again"} << false << 1;
    QTest::newRow("a name server's, the server's twice")
        << "records" << QJsonArray {"server", "again"} << true << 1;
}

// Each of a name's addresses is tried once, in turn, each within the connect time-out, and the
// failure names the server by its name; a name from the hosts file needs no name server.
void TestInterviewServiceNames::addressesOfAName()
{
    QFETCH(QString, source);
    QFETCH(QJsonArray, addresses);
    QFETCH(bool, stored);
    QFETCH(int, tried);
    const QString name = source == "hosts" ? QStringLiteral("interviewdb.hosts") : servedName;
    // A name of the hosts file is found with the name server silent.
    const QJsonObject seen
        = run({{"nameServers", QJsonArray {source == "hosts" ? "silent" : "answering"}},
            {source, QJsonObject {{name, addresses}}}, {"furtherAddresses", tried - 1},
            {"steps", QJsonArray {QJsonObject {{"store", name}}, QJsonObject {{"calls", 1}}}}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    const QJsonObject call = steps.at(1).toObject().value("calls").toArray().first().toObject();
    QCOMPARE(call.value("stored").toBool(), stored);
    const QJsonArray warnings = steps.at(0).toObject().value("warnings").toArray();
    if (stored) {
        QCOMPARE(warnings, QJsonArray());
        QCOMPARE(steps.at(1).toObject().value("warnings").toArray(), QJsonArray());
        QCOMPARE(storedAnswers(), 1);
        return;
    }
    // The name with its addresses, then libpq's word on each address; quoted in the warning.
    QCOMPARE(warnings.size(), 1);
    const QString failure = warnings.first().toString();
    const QRegularExpressionMatch lookedUp
        = QRegularExpression(QStringLiteral("\\\\\"%1\\\\\" \\(looked up as ([^)]*)\\)")
                                 .arg(QRegularExpression::escape(name)))
              .match(failure);
    QVERIFY2(lookedUp.hasMatch(), qPrintable(failure));
    QCOMPARE(lookedUp.captured(1).split(QStringLiteral(", ")).size(), tried);
    QCOMPARE(failure.count(QStringLiteral("connection to server at \\\"127.")), tried);
}

void TestInterviewServiceNames::slowNameServers_data()
{
    QTest::addColumn<QJsonArray>("nameServers");
    QTest::addColumn<QString>("options");
    // The resolver waits its time-out of 5 s for the first, then asks the second.
    QTest::newRow("the first one down") << QJsonArray {"silent", "answering"} << QString();
    // The resolver waits for the AAAA answer through its time-outs (15 s in all with the
    // default of 5 s, 12 s with 4 s: longer than a set-up's wait for an unknown name, and
    // still leaving the first call seconds of its bound on a busy machine), and then takes
    // the A answer.
    QTest::newRow("AAAA questions dropped") << QJsonArray {"answeringNoAAAA"} << "timeout:4";
}

// A name server that is slow but answers, within the resolver's time-outs, costs the store no
// answer: it connects, as libpq alone would, and stores every one, each call within its bound.
void TestInterviewServiceNames::slowNameServers()
{
    QFETCH(QJsonArray, nameServers);
    QFETCH(QString, options);
    const int answers = 5;
    QJsonObject setup {{"nameServers", nameServers},
        {"records", QJsonObject {{servedName, QJsonArray {"server"}}}},
        {"steps",
            QJsonArray {QJsonObject {{"store", servedName}}, QJsonObject {{"calls", answers}}}}};
    if (!options.isEmpty())
        setup.insert("options", options);
    const QJsonObject seen = run(setup);
    QVERIFY(!seen.isEmpty());
    const QJsonObject calls = seen.value("steps").toArray().at(1).toObject();
    for (const QJsonValue &call : calls.value("calls").toArray())
        QVERIFY(call.toObject().value("stored").toBool());
    QCOMPARE(calls.value("warnings").toArray(), QJsonArray());
    QCOMPARE(storedAnswers(), answers);
}

void TestInterviewServiceNames::knownAddressesWhenALookUpHangs_data()
{
    QTest::addColumn<QJsonArray>("nameServers");
    // Until the name servers fall silent.
    QTest::addColumn<QJsonArray>("before");
    // After they have.
    QTest::addColumn<QJsonArray>("after");
    const QJsonObject settle {{"do", "settle"}};
    const QJsonObject store {{"store", servedName}};
    const QJsonObject call {{"calls", 1}};
    QTest::newRow("a store constructed later")
        << QJsonArray {"answering"} << QJsonArray {store, call} << QJsonArray {store, call};
    QTest::newRow("the connection opened again") << QJsonArray {
        "answering"} << QJsonArray {store, call} << QJsonArray {QJsonObject {{"do", "cut"}}, call};
    // The store's construction stops waiting before the resolver's time-outs have passed.
    QTest::newRow("an answer that came after the wait")
        << QJsonArray {"answeringNoAAAA"} << QJsonArray {store, settle} << QJsonArray {store, call};
}

// Once a look-up has found the server's addresses, a later one that hangs costs a set-up the
// short wait, not the long one: the addresses found before are used, and the answer is stored.
void TestInterviewServiceNames::knownAddressesWhenALookUpHangs()
{
    QFETCH(QJsonArray, nameServers);
    QFETCH(QJsonArray, before);
    QFETCH(QJsonArray, after);
    QJsonArray steps = before;
    steps.append(QJsonObject {{"do", "silence"}});
    for (const QJsonValue &step : after)
        steps.append(step);
    const QJsonObject seen = run({{"nameServers", nameServers},
        {"records", QJsonObject {{servedName, QJsonArray {"server"}}}}, {"steps", steps}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray done = seen.value("steps").toArray();
    const QJsonObject last = done.last().toObject();
    QVERIFY(last.value("calls").toArray().first().toObject().value("stored").toBool());
    for (int n = before.size() + 1; n < done.size(); ++n)
        QCOMPARE(done.at(n).toObject().value("warnings").toArray(), QJsonArray());
    const int longest = longestMs(done, before.size() + 1);
    QVERIFY2(longest < wellBeforeTheLongWaitMs, qPrintable(QString::number(longest)));
    // A cut connection is found so, and opened again.
    if (after.first().toObject().contains("do")) {
        const QJsonArray notes = last.value("notes").toArray();
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().toString().contains(QStringLiteral("was opened again after: ")),
            qPrintable(notes.first().toString()));
    }
}

void TestInterviewServiceNames::aSilentNameBesideOneWithAddresses_data()
{
    // The entry with addresses: a name from the hosts file or answered by the name server, or
    // one that needs no look-up (the server's address, written as IPv4 or as IPv6, its socket
    // folder, an empty entry, which libpq takes for its default socket folder, here the
    // server's, or an abstract socket relayed to the server's); first in the host list or
    // second. The other is a standby whose name no name server answers.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("first");
    QTest::newRow("from the hosts file, first") << "hosts" << true;
    QTest::newRow("from the hosts file, second") << "hosts" << false;
    QTest::newRow("answered, first") << "records" << true;
    QTest::newRow("answered, second") << "records" << false;
    QTest::newRow("an IPv4 address, first") << "IPv4" << true;
    QTest::newRow("an IPv4 address, second") << "IPv4" << false;
    QTest::newRow("an IPv6 address, first") << "IPv6" << true;
    QTest::newRow("the socket folder, first") << "socket folder" << true;
    QTest::newRow("the socket folder, second") << "socket folder" << false;
    QTest::newRow("an empty entry, first") << "default socket folder" << true;
    QTest::newRow("an empty entry, second") << "default socket folder" << false;
    QTest::newRow("an abstract socket, first") << "abstract socket" << true;
    QTest::newRow("an abstract socket, second") << "abstract socket" << false;
}

// A host list whose standby's name goes unanswered: once the other entry has addresses (an
// entry that needs no look-up has them from the start), the standby is waited for the short
// wait only, at the construction and at a call that opens the connection again, and the
// answers are stored through the other, which stays in the list whatever its form.
void TestInterviewServiceNames::aSilentNameBesideOneWithAddresses()
{
    QFETCH(QString, source);
    QFETCH(bool, first);
    const QString standby = QStringLiteral("interviewdb-standby.test");
    QJsonObject setup {{"unanswered", QJsonArray {standby}}};
    QString found;
    if (source == "hosts" || source == "records") {
        found = source == "hosts" ? QStringLiteral("interviewdb.hosts") : QString(servedName);
        setup.insert(source, QJsonObject {{found, QJsonArray {"server"}}});
        setup.insert("nameServers", QJsonArray {source == "hosts" ? "silent" : "answering"});
    } else if (source == "default socket folder" || source == "abstract socket") {
        const QString folder = serverSocketFolder();
        QVERIFY2(!folder.isEmpty(), "the test's database server has no socket folder");
        if (source == "abstract socket") {
            found = QStringLiteral("@velkaron-%1-%2")
                        .arg(::getpid())
                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            setup.insert("abstractSocket", QJsonObject {{"name", found}, {"folder", folder}});
        } else {
            // The server's folder is mounted on libpq's own, which the server's package makes.
            if (!QFileInfo(QString::fromLatin1(defaultSocketFolder)).isDir())
                QSKIP("libpq's default socket folder is missing on this system");
            setup.insert("defaultSocketFolder", folder);
        }
        setup.insert("nameServers", QJsonArray {"silent"});
    } else {
        const QString server = qEnvironmentVariable("PGHOST");
        in_addr numeric {};
        QVERIFY2(::inet_pton(AF_INET, server.toLatin1().constData(), &numeric) == 1,
            "the test's database server is to be named by its IPv4 address");
        if (source == "IPv4") {
            found = server;
        } else if (source == "IPv6") {
            // The same server, through IPv6; a kernel started without IPv6 has no such sockets.
            const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
            if (probe < 0)
                QSKIP("this machine's kernel has no IPv6 sockets");
            ::close(probe);
            found = QStringLiteral("::ffff:") + server;
        } else {
            found = serverSocketFolder();
        }
        QVERIFY2(!found.isEmpty(), "the test's database server has no socket folder");
        setup.insert("nameServers", QJsonArray {"silent"});
    }
    const QString hosts = first ? found + ',' + standby : standby + ',' + found;
    const QJsonObject call {{"calls", 1}};
    setup.insert("steps",
        QJsonArray {QJsonObject {{"store", hosts}}, call, QJsonObject {{"do", "cut"}}, call});
    const QJsonObject seen = run(setup);
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    QVERIFY(allStored(steps));
    for (const QJsonValue &step : steps)
        QCOMPARE(step.toObject().value("warnings").toArray(), QJsonArray());
    const QJsonArray notes = steps.last().toObject().value("notes").toArray();
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().toString().contains(QStringLiteral("was opened again after: ")),
        qPrintable(notes.first().toString()));
    const int longest = longestMs(steps);
    QVERIFY2(longest < wellBeforeTheLongWaitMs, qPrintable(QString::number(longest)));
}

void TestInterviewServiceNames::anAddressLibpqCannotReadIsAName_data()
{
    // The host list's entry beside the name, as libpq hands it to the resolver.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("first");
    QTest::newRow("in brackets, as in a URI") << "[::1]" << true;
    QTest::newRow("after a blank") << " " + qEnvironmentVariable("PGHOST") << false;
}

// An address libpq cannot read in a host list is a name that fails at once, with no address
// to go on with: the other name, answered after the short wait but within the long one, is
// waited for and serves.
void TestInterviewServiceNames::anAddressLibpqCannotReadIsAName()
{
    QFETCH(QString, entry);
    QFETCH(bool, first);
    // Past the short wait, and well before the long one, whatever the load.
    const int delayMs = velkaron::database::nameLookUpMs + 2000;
    QVERIFY(delayMs < wellBeforeTheLongWaitMs);
    const QString hosts = first ? entry + ',' + servedName : QString(servedName) + ',' + entry;
    const QJsonObject seen = run({{"nameServers", QJsonArray {"answering"}},
        {"records", QJsonObject {{servedName, QJsonArray {"server"}}}},
        {"delayed", QJsonArray {servedName}}, {"delayMs", delayMs},
        {"steps", QJsonArray {QJsonObject {{"store", hosts}}, QJsonObject {{"calls", 1}}}}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    QVERIFY(allStored(steps));
    for (const QJsonValue &step : steps)
        QCOMPARE(step.toObject().value("warnings").toArray(), QJsonArray());
}

void TestInterviewServiceNames::aPortListGoesInStepWithTheHosts_data()
{
    // The host list: names of the hosts file with the server's address ("a.hosts", "b.hosts"),
    // one with a silent address before it ("two.hosts"), one with an address where nothing
    // listens before it ("down.hosts", as localhost with ::1), names the silent name server
    // leaves unanswered ("*.test"), or "R", a socket folder whose socket of libpq's default
    // port leads to the server. The host's connection options, whether it gives the driver the
    // server's port, and PGPORT, with "P" for the server's port (nothing listens at port 1);
    // libpq's refusal of the ports, or nothing where the answer is stored.
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("setPort");
    QTest::addColumn<QString>("environmentPorts");
    QTest::addColumn<QString>("refusal");

    // In the options, before the driver's port and PGPORT; in PGPORT alone.
    const auto inTheOptionsAndInPGPORT = [](const char *name, const QString &hosts,
                                             const QString &ports, const QString &refusal) {
        QTest::addRow("%s, in the options", name)
            << hosts << "port=" + ports << true << "P" << refusal;
        QTest::addRow("%s, in PGPORT", name) << hosts << QString() << false << ports << refusal;
    };
    const QString threeHosts = QStringLiteral("could not match 2 port numbers to 3 hosts");
    // Without its look-ups, which would leave two entries for the two ports.
    inTheOptionsAndInPGPORT("three hosts, two ports, one unanswered",
        "a.hosts,b.hosts,standby.test", "P,P", threeHosts);
    inTheOptionsAndInPGPORT("three hosts, two ports, all unanswered",
        "one.test,two.test,three.test", "P,P", threeHosts);
    // Nor do a name's two addresses make two hosts.
    inTheOptionsAndInPGPORT("one host of two addresses, two ports", "two.hosts", "P,P",
        "could not match 2 port numbers to 1 hosts");
    inTheOptionsAndInPGPORT(
        "one port for three hosts", "standby.test,a.hosts,b.hosts", "P", QString());
    // The unanswered name is left out with its port.
    inTheOptionsAndInPGPORT(
        "ports in step, one unanswered", "standby.test,a.hosts", "1,P", QString());
    // Each address of a name is tried at the name's port.
    inTheOptionsAndInPGPORT("a name of two addresses, the first down, one unanswered",
        "down.hosts,standby.test,a.hosts", "P,1,1", QString());
    inTheOptionsAndInPGPORT("a name of two addresses, the first down, two ports",
        "down.hosts,b.hosts", "P,1", QString());

    // A port in the options, then the driver's, go before a list in PGPORT.
    QTest::newRow("a port in the options, a list in PGPORT")
        << "down.hosts,a.hosts,b.hosts"
        << "port=P" << false << "1,1" << QString();
    QTest::newRow("the driver's port, a list in PGPORT")
        << "down.hosts,a.hosts,b.hosts" << QString() << true << "1,1" << QString();
    // So does an empty port at the end of the options, which is libpq's default port, whatever
    // the store writes after it.
    QTest::newRow("an empty port at the end of the options, a list in PGPORT")
        << "R"
        << "port=" << true << "1,1" << QString();
}

// A port list, from the options or from PGPORT, goes in step with the host list and a single
// port serves every host, as libpq alone takes them: each address of a name is tried at the
// name's port. libpq refuses a list of another length, and so does the set-up, before any
// look-up and with libpq's reason, rather than fitting the list to the entries its look-ups
// leave. The store stores an answer where libpq alone connects.
void TestInterviewServiceNames::aPortListGoesInStepWithTheHosts()
{
    QFETCH(QString, hosts);
    QFETCH(QString, options);
    QFETCH(bool, setPort);
    QFETCH(QString, environmentPorts);
    QFETCH(QString, refusal);
    const QString port = qEnvironmentVariable("PGPORT");
    hosts.replace(QStringLiteral(".hosts"), QStringLiteral(".interviewdb.hosts"));
    options.replace(QLatin1Char('P'), port);
    environmentPorts.replace(QLatin1Char('P'), port);
    QJsonObject setup {{"nameServers", QJsonArray {"silent"}},
        // libpq alone waits for the resolver's own time-outs.
        {"options", "timeout:1 attempts:1"},
        {"hosts",
            QJsonObject {{"a.interviewdb.hosts", QJsonArray {"server"}},
                {"b.interviewdb.hosts", QJsonArray {"server"}},
                {"two.interviewdb.hosts", QJsonArray {"silent", "server"}},
                {"down.interviewdb.hosts", QJsonArray {"IPv6 loopback", "server"}}}},
        {"furtherAddresses", 1}, {"connectOptions", options}, {"setPort", setPort},
        {"PGPORT", environmentPorts}};
    QTemporaryDir relay;
    if (hosts == QLatin1String("R")) {
        QVERIFY(relay.isValid());
        hosts = relay.path();
        setup.insert("defaultPortSocket",
            QJsonObject {{"folder", relay.path()}, {"server", serverSocketFolder()}});
    }
    setup.insert("steps",
        QJsonArray {QJsonObject {{"libpq", hosts}}, QJsonObject {{"store", hosts}},
            QJsonObject {{"calls", 1}}});
    const QJsonObject seen = run(setup);
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    const QJsonObject alone = steps.at(0).toObject();
    const QJsonArray warnings = steps.at(1).toObject().value("warnings").toArray();
    if (refusal.isEmpty()) {
        QVERIFY2(alone.value("opened").toBool(), qPrintable(alone.value("error").toString()));
        QVERIFY(allStored(steps));
        QCOMPARE(warnings, QJsonArray());
        return;
    }
    QVERIFY2(!alone.value("opened").toBool() && alone.value("error").toString().contains(refusal),
        qPrintable(alone.value("error").toString()));
    QVERIFY(!firstCallStored(steps, 2));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().toString().endsWith(refusal + QStringLiteral("\"")),
        qPrintable(warnings.first().toString()));
}

// An answer that the name has no address drops the addresses kept for it: that set-up does not
// take them, nor does a later one whose look-up goes unanswered, which waits the long wait.
void TestInterviewServiceNames::anAnswerOfNoAddressDropsTheKeptOnes()
{
    const QJsonObject store {{"store", servedName}};
    const QJsonObject seen = run({{"nameServers", QJsonArray {"answering"}},
        {"records", QJsonObject {{servedName, QJsonArray {"server"}}}},
        {"steps",
            QJsonArray {store, QJsonObject {{"calls", 1}},
                QJsonObject {{"do", "answer"}, {"records", QJsonObject()}}, store,
                QJsonObject {{"do", "silence"}}, store}}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    QVERIFY(allStored(steps));
    const auto warningOf = [&steps](int step) {
        const QJsonArray warnings = steps.at(step).toObject().value("warnings").toArray();
        return warnings.size() == 1 ? warnings.first().toString() : QString();
    };
    const QString notLookedUp
        = QStringLiteral("the server name \\\"%1\\\" could not be looked up: ").arg(servedName);
    // The name servers' own word, at once.
    QVERIFY2(warningOf(3).contains(notLookedUp), qPrintable(warningOf(3)));
    QVERIFY2(!warningOf(3).contains(QStringLiteral("no answer")), qPrintable(warningOf(3)));
    QVERIFY2(steps.at(3).toObject().value("ms").toInt() < wellBeforeTheLongWaitMs,
        qPrintable(warningOf(3)));
    // Nothing kept to go on with.
    const QString noAnswer = notLookedUp
        + QStringLiteral("no answer from the name servers within %1 s").arg(firstWait());
    QVERIFY2(warningOf(5).contains(noAnswer), qPrintable(warningOf(5)));
}

// A host list whose one name with addresses kept is answered that it has none: the other
// name, answered after the short wait but within the long one, is waited for and serves.
void TestInterviewServiceNames::theLastAddressesDroppedLetTheOthersBeWaitedFor()
{
    const QString standby = QStringLiteral("interviewdb-standby.test");
    // Past the short wait, and well before the long one, whatever the load.
    const int delayMs = velkaron::database::nameLookUpMs + 2000;
    QVERIFY(delayMs < wellBeforeTheLongWaitMs);
    const QJsonObject seen = run({{"nameServers", QJsonArray {"answering"}},
        {"records", QJsonObject {{servedName, QJsonArray {"server"}}}},
        {"delayed", QJsonArray {standby}}, {"delayMs", delayMs},
        {"steps",
            QJsonArray {QJsonObject {{"store", servedName}}, QJsonObject {{"calls", 1}},
                QJsonObject {
                    {"do", "answer"}, {"records", QJsonObject {{standby, QJsonArray {"server"}}}}},
                QJsonObject {{"store", QString(servedName) + ',' + standby}},
                QJsonObject {{"calls", 1}}}}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    QVERIFY(allStored(steps));
    for (const QJsonValue &step : steps)
        QCOMPARE(step.toObject().value("warnings").toArray(), QJsonArray());
    QVERIFY2(steps.at(3).toObject().value("ms").toInt() >= delayMs,
        qPrintable(QString::number(steps.at(3).toObject().value("ms").toInt())));
}

// A call that finds its connection lost late (its statement cut off at the statement
// deadline) and opens it again with a name that has no address known waits for the name only
// until the call's own bound for the look-up: counted from the call's start, not from the
// reopening.
void TestInterviewServiceNames::aReopeningCallCountsItsWaitFromItsStart()
{
    const QJsonObject seen = run({{"nameServers", QJsonArray {"silent"}},
        // The store's statement waits for the lock until the store cuts it off itself.
        {"connectOptions", "options='-c statement_timeout=0'"},
        {"steps",
            QJsonArray {QJsonObject {{"store", ""}}, QJsonObject {{"calls", 1}},
                QJsonObject {{"do", "rename"}, {"to", unknownName}}, QJsonObject {{"do", "hold"}},
                QJsonObject {{"calls", 1}}, QJsonObject {{"do", "release"}}}}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    QVERIFY(firstCallStored(steps, 1));
    QVERIFY(!firstCallStored(steps, 4));
    const QJsonObject late = steps.at(4).toObject();
    // The look-up began at the statement deadline at the earliest, and waited what was left
    // of the call's bound for it.
    const QRegularExpression noAnswer(
        QStringLiteral("the server name \\\\\"%1\\\\\" could not be looked up: no answer from the "
                       "name servers within ([0-9.]+) s")
            .arg(unknownName));
    const QJsonArray warnings = late.value("warnings").toArray();
    QVERIFY(!warnings.isEmpty());
    const QRegularExpressionMatch match = noAnswer.match(warnings.first().toString());
    QVERIFY2(match.hasMatch(), qPrintable(warnings.first().toString()));
    QVERIFY2(match.captured(1).toDouble() * 1000
            <= velkaron::database::firstLookUpDeadlineMs - velkaron::database::statementDeadlineMs,
        qPrintable(warnings.first().toString()));
}

void TestInterviewServiceNames::aNameAnsweredShortlyBeforeTheDue_data()
{
    QTest::addColumn<bool>("reopening");
    QTest::newRow("the construction") << false;
    QTest::newRow("a call that opens the connection again") << true;
}

// A name answered a second before the set-up's wait for names ends, beside one that goes
// unanswered: the set-up still ends when that wait does, not the short wait after the answer.
// Nothing listens at the answered name's address, so the failure tells how long the other
// was waited for.
void TestInterviewServiceNames::aNameAnsweredShortlyBeforeTheDue()
{
    QFETCH(bool, reopening);
    const QString late = QStringLiteral("interviewdb-late.test");
    const QString standby = QStringLiteral("interviewdb-standby.test");
    const QString hosts = late + ',' + standby;
    const int dueMs = velkaron::database::firstLookUpDeadlineMs;
    // Should the short wait run on from the answer, the set-up ends a second past its due at
    // least, however late the answer comes; the answer has that second to come in time.
    const int delayMs = dueMs - 1000;
    const QJsonObject call {{"calls", 1}};
    // The set-up begins with the connection's own names unknown: the construction's, or the
    // reopening call's after the server's name has changed.
    const QJsonArray steps = reopening
        ? QJsonArray {QJsonObject {{"store", ""}}, call,
            QJsonObject {{"do", "rename"}, {"to", hosts}}, QJsonObject {{"do", "cut"}}, call}
        : QJsonArray {QJsonObject {{"store", hosts}}};
    // The resolver waits for the late answer rather than asking again.
    const QJsonObject seen = run({{"nameServers", QJsonArray {"answering"}},
        {"options", "timeout:30"}, {"records", QJsonObject {{late, QJsonArray {"refusing"}}}},
        {"delayed", QJsonArray {late}}, {"delayMs", delayMs}, {"unanswered", QJsonArray {standby}},
        {"steps", steps}});
    QVERIFY(!seen.isEmpty());
    const QJsonObject setUp = seen.value("steps").toArray().last().toObject();
    const int ms = reopening ? setUp.value("calls").toArray().first().toObject().value("ms").toInt()
                             : setUp.value("ms").toInt();
    const QJsonArray warnings = setUp.value("warnings").toArray();
    QVERIFY(!warnings.isEmpty());
    const QString failure = warnings.first().toString();
    // The late name was answered within the wait.
    QVERIFY2(failure.contains(QStringLiteral("\\\"%1\\\" (looked up as ").arg(late)),
        qPrintable(failure));
    // The other was waited for until the due, not past it...
    const QRegularExpression noAnswer(
        QStringLiteral("the server name \\\\\"%1\\\\\" could not be looked up: no answer from the "
                       "name servers within ([0-9.]+) s")
            .arg(QRegularExpression::escape(standby)));
    const QRegularExpressionMatch waited = noAnswer.match(failure);
    QVERIFY2(waited.hasMatch(), qPrintable(failure));
    QVERIFY2(waited.captured(1).toDouble() * 1000 <= dueMs, qPrintable(failure));
    // ...and the set-up ended with the wait: refused at once, it has no connect time-out to take.
    QVERIFY2(ms < dueMs + 500, qPrintable(QString::number(ms)));
}

void TestInterviewServiceNames::theSetUpsOwnNamesAreNotCapped_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("from the hosts file") << "hosts";
    QTest::newRow("from a name server") << "records";
}

// A connection of more names than look-ups may run at once (all but the last refusing, the
// last the server) is set up each time: a set-up is not refused for its own names.
void TestInterviewServiceNames::theSetUpsOwnNamesAreNotCapped()
{
    QFETCH(QString, source);
    QJsonObject names;
    QStringList hosts;
    for (int n = 0; n <= velkaron::database::maxNameLookUps; ++n) {
        hosts << QStringLiteral("interviewdb%1.test").arg(n);
        names.insert(hosts.last(),
            QJsonArray {n < velkaron::database::maxNameLookUps ? "refusing" : "server"});
    }
    const QJsonObject store {{"store", hosts.join(QLatin1Char(','))}};
    const QJsonObject call {{"calls", 1}};
    const QJsonObject cut {{"do", "cut"}};
    const QJsonObject seen = run({{"nameServers", QJsonArray {"answering"}}, {source, names},
        {"furtherAddresses", velkaron::database::maxNameLookUps},
        {"steps", QJsonArray {store, call, cut, call, cut, call}}});
    QVERIFY(!seen.isEmpty());
    int stored = 0;
    for (const QJsonValue &step : seen.value("steps").toArray()) {
        QCOMPARE(step.toObject().value("warnings").toArray(), QJsonArray());
        for (const QJsonValue &call : step.toObject().value("calls").toArray())
            stored += call.toObject().value("stored").toBool() ? 1 : 0;
    }
    QCOMPARE(stored, 3);
    QCOMPARE(storedAnswers(), 3);
}

// Look-ups of a set-up's own names still running from an earlier set-up, as many as the cap,
// do not hold back its further name: the standbys go unanswered, the last name is answered
// and the connection set up through it.
void TestInterviewServiceNames::theSetUpsOwnRunningLookUpsAreNotCapped()
{
    QStringList standbys;
    for (int n = 0; n < velkaron::database::maxNameLookUps; ++n)
        standbys << QStringLiteral("interviewdb-standby%1.test").arg(n);
    // The resolver's longest time-outs: the look-ups outlast the test.
    const QJsonObject seen
        = run({{"nameServers", QJsonArray {"answering"}}, {"options", "timeout:30 attempts:5"},
            {"records", QJsonObject {{servedName, QJsonArray {"server"}}}},
            {"unanswered", QJsonArray::fromStringList(standbys)},
            {"steps",
                QJsonArray {QJsonObject {{"store", standbys.join(QLatin1Char(','))}},
                    QJsonObject {
                        {"store", (standbys + QStringList {servedName}).join(QLatin1Char(','))}},
                    QJsonObject {{"calls", 1}}}}});
    QVERIFY(!seen.isEmpty());
    const QJsonArray steps = seen.value("steps").toArray();
    QCOMPARE(steps.at(0).toObject().value("warnings").toArray().size(), 1);
    for (int n = 1; n < steps.size(); ++n)
        QCOMPARE(steps.at(n).toObject().value("warnings").toArray(), QJsonArray());
    QVERIFY(allStored(steps));
    QCOMPARE(storedAnswers(), 1);
}

// At most maxNameLookUps look-ups of names that need a name server run at once: while as many
// hang, a further name fails at once, and a name whose look-up is running is not looked up
// again; a name of the hosts file is still looked up, and its server used, whatever the case
// the hosts file and the host list write it in, as is a numeric address.
void TestInterviewServiceNames::lookUpsThatNeverReturnAreBounded()
{
    const int running = velkaron::database::maxNameLookUps;
    QStringList hanging;
    for (int n = 0; n < running; ++n)
        hanging << QStringLiteral("interviewdb%1").arg(n);
    const QString further = QStringLiteral("interviewdb%1").arg(running);
    // The resolver finds a name in the hosts file in any case.
    const QString listed = QStringLiteral("InterviewDB.Hosts");
    // The resolver's longest time-outs: the look-ups outlast the test.
    const QJsonObject seen = run(
        {{"nameServers", QJsonArray {"silent", "silent"}}, {"options", "timeout:30 attempts:5"},
            {"hosts", QJsonObject {{listed, QJsonArray {"server"}}}},
            {"steps",
                QJsonArray {QJsonObject {{"store", hanging.join(QLatin1Char(','))}},
                    QJsonObject {{"store", listed.toLower()}}, QJsonObject {{"calls", 1}},
                    QJsonObject {{"store", listed.toUpper()}}, QJsonObject {{"calls", 1}},
                    QJsonObject {{"store", further}}, QJsonObject {{"store", hanging.first()}},
                    QJsonObject {{"store", qEnvironmentVariable("PGHOST")}},
                    QJsonObject {{"calls", 1}}}}});
    QVERIFY(!seen.isEmpty());
    QVERIFY2(seen.value("lookUpThreads").toInt() <= running,
        qPrintable(QString::number(seen.value("lookUpThreads").toInt())));
    const QJsonArray steps = seen.value("steps").toArray();
    const auto warningOf = [&steps](int step) {
        const QJsonArray warnings = steps.at(step).toObject().value("warnings").toArray();
        return warnings.size() == 1 ? warnings.first().toString() : QString();
    };
    const auto failed = [](const QString &name, const QString &reason) {
        return QStringLiteral("\\\"%1\\\" could not be looked up: %2").arg(name, reason);
    };
    const QString noAnswer
        = QStringLiteral("no answer from the name servers within %1 s").arg(firstWait());
    for (const QString &name : qAsConst(hanging))
        QVERIFY2(warningOf(0).contains(failed(name, noAnswer)), qPrintable(warningOf(0)));

    for (int step = 1; step <= 4; ++step)
        QCOMPARE(steps.at(step).toObject().value("warnings").toArray(), QJsonArray());
    QVERIFY(firstCallStored(steps, 2));
    QVERIFY(firstCallStored(steps, 4));

    const QString refused = failed(
        further, QStringLiteral("%1 look-ups of other names are still running").arg(running));
    QVERIFY2(warningOf(5).contains(refused), qPrintable(warningOf(5)));
    QVERIFY2(warningOf(6).contains(failed(hanging.first(), noAnswer)), qPrintable(warningOf(6)));

    // A numeric address needs no look-up at all.
    QCOMPARE(steps.at(7).toObject().value("warnings").toArray(), QJsonArray());
    QCOMPARE(steps.at(8).toObject().value("warnings").toArray(), QJsonArray());
    QVERIFY(firstCallStored(steps, 8));
}

VELKARON_TEST_MAIN(TestInterviewServiceNames)
#include "tst_interviewservice_names.moc"
