#include "childprocess.h"
#include "connectionbounds.h"
#include "databasedefaults.h"
#include "interviewservice.h"
#include "messagecapture.h"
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
#include <QSqlDatabase>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

using velkaron::test::MessageCapture;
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

// A socket of the given type bound to a loopback address of its own, other than 127.0.0.1,
// that never answers; its address, or an empty text with the reason in `error`.
QString silentSocket(int type, quint16 port, QString *error)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint32 address = (127u << 24) | (QRandomGenerator::global()->bounded(100, 250) << 16)
            | (QRandomGenerator::global()->bounded(1, 250) << 8)
            | QRandomGenerator::global()->bounded(1, 250);
        const int socket = ::socket(AF_INET, type, 0);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(address);
        if (::bind(socket, reinterpret_cast<const sockaddr *>(&where), sizeof where) == 0
            && (type != SOCK_STREAM || ::listen(socket, 16) == 0)) {
            // Kept open until the process ends.
            char text[INET_ADDRSTRLEN];
            return QString::fromLatin1(::inet_ntop(AF_INET, &where.sin_addr, text, sizeof text));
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

/*
 * Name servers of this process only: as many as asked that never answer, the search domains
 * given, and a hosts file with the lines given added ("silent" for the address of a server
 * that accepts connections and says nothing, "server" for the test's database server).
 */
bool privateNames(const QJsonObject &setup, QString *error)
{
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = QStringLiteral("private mount namespace: %1").arg(std::strerror(errno));
        return false;
    }
    QByteArray resolver;
    for (int n = 0; n < setup.value("nameServers").toInt(); ++n) {
        const QString address = silentSocket(SOCK_DGRAM, 53, error);
        if (address.isEmpty())
            return false;
        resolver += "nameserver " + address.toLatin1() + '\n';
    }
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
    const quint16 port = quint16(qEnvironmentVariableIntValue("PGPORT"));
    const QJsonObject names = setup.value("hosts").toObject();
    for (auto name = names.begin(); name != names.end(); ++name) {
        for (const QJsonValue &kind : name.value().toArray()) {
            const QString address = kind.toString() == "server"
                ? qEnvironmentVariable("PGHOST")
                : silentSocket(SOCK_STREAM, port, error);
            if (address.isEmpty())
                return false;
            hosts += address.toLatin1() + ' ' + name.key().toLatin1() + '\n';
        }
    }
    return replaceFile(QStringLiteral("/etc/resolv.conf"), resolver, error)
        && replaceFile(QStringLiteral("/etc/hosts"), hosts, error);
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

} // namespace

/*
 * Behind the names set up as argv[1] asks (see privateNames()), constructs a store for each
 * name of "stores" in turn and makes "calls" calls of each; prints what it saw as JSON:
 * {"stores": [{"constructMs", "calls": [{"ms", "stored"}]}], "warnings", "threadsAdded"}.
 */
VELKARON_TEST_CHILD(names)
{
    const QJsonObject setup = QJsonDocument::fromJson(argv[1]).object();
    QString error;
    if (!privateNames(setup, &error)) {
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

    MessageCapture capture("interviewservice");
    const int threadsBefore = threadCount();
    QJsonArray stores;
    for (const QJsonValue &host : setup.value("stores").toArray()) {
        db.setHostName(host.toString());
        QElapsedTimer clock;
        clock.start();
        InterviewService store;
        const qint64 constructMs = clock.elapsed();
        QJsonArray calls;
        for (int n = 0; n < setup.value("calls").toInt(); ++n) {
            clock.restart();
            const bool stored = store.insertAnswer(answer());
            calls.append(QJsonObject {{"ms", clock.elapsed()}, {"stored", stored}});
        }
        stores.append(QJsonObject {{"constructMs", constructMs}, {"calls", calls}});
    }
    const QJsonObject seen {{"stores", stores},
        {"warnings", QJsonArray::fromStringList(capture.warnings())},
        {"threadsAdded", threadCount() - threadsBefore}};
    std::printf("%s\n", QJsonDocument(seen).toJson(QJsonDocument::Compact).constData());
    return 0;
}

/*
 * The interview store behind name servers that never answer (sockets of the test's own that
 * take the queries and say nothing, in a private mount namespace of a child process): a call
 * ends within its bound, the name look-up included, and says why it failed; names from the
 * hosts file still work, each of a name's addresses is still tried in turn, and look-ups that
 * never return leave a bounded number of threads behind.
 */
class TestInterviewServiceNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void silentNameServers_data();
    void silentNameServers();
    void addressesOfAName_data();
    void addressesOfAName();
    void lookUpsThatNeverReturnAreBounded();

private:
    // What the child saw; an empty object when it failed.
    QJsonObject run(const QJsonObject &setup);

    TestDatabase m_database;
};

void TestInterviewServiceNames::initTestCase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    QVERIFY2(m_database.execute(
                 QStringLiteral("insert into robot (primarykey, robotid, owner, name) values "
                                "('%1', '%2', '%3', 'Velka');"
                                "insert into defaults (id, pid, pk) values (11, 0, '%4')")
                     .arg(robotKey.toString(), velkaron::exec(QStringLiteral("uname -n")),
                         ownerKey.toString(), defaultVisitor.toString())),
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
    return QJsonDocument::fromJson(child.standardOutput).object();
}

void TestInterviewServiceNames::silentNameServers_data()
{
    QTest::addColumn<int>("nameServers");
    QTest::newRow("one, two search domains") << 1;
    QTest::newRow("two, two search domains") << 2;
}

// Every call fails within the bound of a call and names the name that could not be looked up;
// the look-up still running when the next call comes is waited for, not started again.
void TestInterviewServiceNames::silentNameServers()
{
    QFETCH(int, nameServers);
    const QJsonObject seen
        = run({{"nameServers", nameServers}, {"search", QJsonArray {"one.invalid", "two.invalid"}},
            {"stores", QJsonArray {unknownName}}, {"calls", 3}});
    QVERIFY(!seen.isEmpty());
    const QJsonObject store = seen.value("stores").toArray().first().toObject();
    QVERIFY2(store.value("constructMs").toInt() < velkaron::database::callDeadlineMs,
        qPrintable(QString::number(store.value("constructMs").toInt())));
    const QJsonArray calls = store.value("calls").toArray();
    QCOMPARE(calls.size(), 3);
    for (const QJsonValue &call : calls) {
        QVERIFY(!call.toObject().value("stored").toBool());
        QVERIFY2(call.toObject().value("ms").toInt() < velkaron::database::callDeadlineMs,
            qPrintable(QString::number(call.toObject().value("ms").toInt())));
    }
    QVERIFY2(seen.value("threadsAdded").toInt() <= 1,
        qPrintable(QString::number(seen.value("threadsAdded").toInt())));

    // The failed opening, then for each call its two statements; the reason is quoted in them.
    const QJsonArray warnings = seen.value("warnings").toArray();
    QCOMPARE(warnings.size(), 1 + 2 * 3);
    const QString lookUp = QStringLiteral("the server name \\\"%1\\\" could not be looked up: no "
                                          "answer from the name servers within %2 ms")
                               .arg(unknownName)
                               .arg(velkaron::database::nameLookUpMs);
    for (const QJsonValue &warning : warnings)
        QVERIFY2(warning.toString().contains(lookUp), qPrintable(warning.toString()));
}

void TestInterviewServiceNames::addressesOfAName_data()
{
    // The addresses of the name in the hosts file.
    QTest::addColumn<QJsonArray>("addresses");
    QTest::addColumn<bool>("stored");
    QTest::newRow("the server's") << QJsonArray {"server"} << true;
    QTest::newRow("a silent one, then the server's") << QJsonArray {"silent", "server"} << true;
    QTest::newRow("two silent ones") << QJsonArray {"silent", "silent"} << false;
}

// A name from the hosts file needs no name server. Each of its addresses is tried in turn,
// each within the connect time-out, and the failure names the server by its name.
void TestInterviewServiceNames::addressesOfAName()
{
    QFETCH(QJsonArray, addresses);
    QFETCH(bool, stored);
    const QString name = QStringLiteral("interviewdb.hosts");
    const QJsonObject seen = run({{"nameServers", 1}, {"hosts", QJsonObject {{name, addresses}}},
        {"stores", QJsonArray {name}}, {"calls", 1}});
    QVERIFY(!seen.isEmpty());
    const QJsonObject call = seen.value("stores")
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value("calls")
                                 .toArray()
                                 .first()
                                 .toObject();
    QCOMPARE(call.value("stored").toBool(), stored);
    const int boundMs = velkaron::database::callDeadlineMs
        + (addresses.size() - 1) * velkaron::database::connectTimeoutSeconds * 1000;
    QVERIFY2(
        call.value("ms").toInt() < boundMs, qPrintable(QString::number(call.value("ms").toInt())));
    const QJsonArray warnings = seen.value("warnings").toArray();
    if (stored) {
        QCOMPARE(warnings, QJsonArray());
        return;
    }
    // The name with its addresses, then libpq's word on each address; quoted in the warning.
    QVERIFY(!warnings.isEmpty());
    const QString failure = warnings.first().toString();
    QVERIFY2(failure.contains(QStringLiteral("\\\"%1\\\" (looked up as 127.").arg(name)),
        qPrintable(failure));
    QCOMPARE(failure.count(QStringLiteral("connection to server at \\\"127.")), 2);
}

// At most maxNameLookUps look-ups run at once: stores of as many names again fail at once, and
// a name whose look-up is running is not looked up again.
void TestInterviewServiceNames::lookUpsThatNeverReturnAreBounded()
{
    const int running = velkaron::database::maxNameLookUps;
    QJsonArray names;
    for (int n = 0; n < running + 2; ++n)
        names.append(QStringLiteral("interviewdb%1").arg(n));
    names.append(names.first());
    const QJsonObject seen = run({{"nameServers", 2},
        {"search", QJsonArray {"one.invalid", "two.invalid"}}, {"stores", names}, {"calls", 0}});
    QVERIFY(!seen.isEmpty());
    QVERIFY2(seen.value("threadsAdded").toInt() <= running,
        qPrintable(QString::number(seen.value("threadsAdded").toInt())));
    const QJsonArray warnings = seen.value("warnings").toArray();
    QCOMPARE(warnings.size(), names.size());
    for (int n = 0; n < names.size(); ++n) {
        const bool refused = n >= running && n < running + 2;
        const QString reason = refused
            ? QStringLiteral("%1 look-ups of other names are still running").arg(running)
            : QStringLiteral("no answer from the name servers within %1 ms")
                  .arg(velkaron::database::nameLookUpMs);
        QVERIFY2(warnings.at(n).toString().contains(
                     QStringLiteral("\\\"%1\\\" could not be looked up: %2")
                         .arg(names.at(n).toString(), reason)),
            qPrintable(warnings.at(n).toString()));
    }
}

VELKARON_TEST_MAIN(TestInterviewServiceNames)
#include "tst_interviewservice_names.moc"
