#include "connectionbounds.h"
#include "databasedefaults.h"
#include "interviewservice.h"
#include "messagecapture.h"
#include "privatedatabaseserver.h"
#include "replyholdingproxy.h"
#include "robotinfo.h"
#include "testdatabase.h"
#include "velkaronhelpers.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using velkaron::test::CapturedMessage;
using velkaron::test::MessageCapture;
using velkaron::test::PrivateDatabaseServer;
using velkaron::test::ReplyHoldingProxy;
using velkaron::test::TestDatabase;

namespace {

QUuid key(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

const QUuid robotKey = key("{88888888-0000-4000-8000-000000000001}");
const QUuid ownerKey = key("{88888888-0000-4000-8000-000000000002}");
const QUuid defaultVisitor = key("{88888888-0000-4000-8000-000000000003}");
const QUuid visitorKey = key("{88888888-0000-4000-8000-000000000004}");
const QUuid questionKey = key("{88888888-0000-4000-8000-000000000005}");
const qint64 faceId = 2001;

// No file of the server grows beyond this: room for the robot's tables, and a table filled
// up to it stands for a full disk.
const qint64 serverFileSizeLimit = 8 * 1024 * 1024;
// A hang lasts this long unless the test ends it; a call must end far earlier, yet far later
// than the store's own bound (callDeadlineMs for the whole call).
const int hangMs = 60000;
const int boundMs = 30000;

UserData visitor()
{
    FaceInfo face;
    face.setType(FaceInfo::GeneralBase);
    face.setId(faceId);
    UserData user;
    user.setInfo(face);
    return user;
}

InterviewItemPtr answer(const QString &text)
{
    auto question = ReplicaPtr::create();
    question->setId(ID(0, questionKey));
    question->setType(Replica::Interview);
    auto item = InterviewItemPtr::create();
    item->setUser(visitor());
    item->setQuestion(question);
    item->setAnswer(text);
    item->setDateTime(QDateTime::currentDateTime());
    return item;
}

// A store whose connection goes to this port of 127.0.0.1; the test's own stays on the
// server.
std::unique_ptr<InterviewService> storeOnPort(quint16 port)
{
    QSqlDatabase db = QSqlDatabase::database();
    const int serverPort = db.port();
    db.close();
    db.setPort(port);
    auto store = std::make_unique<InterviewService>();
    db.close();
    db.setPort(serverPort);
    db.open();
    return store;
}

// The test's own connection, opened again when the server dropped it.
QSqlDatabase testConnection()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!QSqlQuery(db).exec(QStringLiteral("select 1"))) {
        db.close();
        db.open();
    }
    return db;
}

// The answers stored, oldest first, each with its visitor's key.
QStringList storedAnswers()
{
    QStringList answers;
    QSqlQuery query(testConnection());
    if (query.exec(QStringLiteral("select text, visitor from questionary order by createtime"))) {
        while (query.next())
            answers << query.value(0).toString() + QLatin1Char(' ')
                    + (query.value(1).toUuid() == visitorKey ? QStringLiteral("(visitor)")
                                                             : query.value(1).toString());
    }
    return answers;
}

int replicationRows()
{
    QSqlQuery query(testConnection());
    return query.exec(QStringLiteral("select count(*) from dbreplication")) && query.next()
        ? query.value(0).toInt()
        : -1;
}

QVector<InterviewItemPtr> lastHour(InterviewService &store)
{
    const QDateTime now = QDateTime::currentDateTime();
    return store.getPrevious(visitor(), now.addSecs(-3600), now.addSecs(3600), false);
}

QList<CapturedMessage> ofType(const MessageCapture &capture, QtMsgType type)
{
    QList<CapturedMessage> found;
    for (const CapturedMessage &message : capture.messages()) {
        if (message.type == type)
            found.append(message);
    }
    return found;
}

// Both operations of the store, as rows of a test.
void addOperationRows()
{
    QTest::addColumn<bool>("storing");
    QTest::newRow("storing an answer") << true;
    QTest::newRow("listing the answers") << false;
}

// A warning of a failed statement: the signature, the statement with its values and the
// reason, the two as quoted texts.
QRegularExpressionMatch failedStatement(const QString &warning)
{
    static const QRegularExpression form(QStringLiteral("^(.*\\)) \"(.+)\" \"(.+)\"$"),
        QRegularExpression::DotMatchesEverythingOption);
    return form.match(warning);
}

} // namespace

/*
 * The interview store on a PostgreSQL server of the test's own, which restarts, stops,
 * hangs (every process stopped) and runs out of room. No answer given while the server
 * works is lost, a call never waits for the server longer than the store's bounds, and
 * every failure is logged with its statement, its values and its reason.
 */
class TestInterviewServiceOutages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void restartedServer_data();
    void restartedServer();
    void stoppedServer();
    void hungServer_data();
    void hungServer();
    void slowServer();
    void lostReply();
    void idleConnectionIsKept();
    void fullDisk();

private:
    PrivateDatabaseServer m_server;
    TestDatabase m_database;
};

void TestInterviewServiceOutages::initTestCase()
{
    QVERIFY2(m_server.start(serverFileSizeLimit), qPrintable(m_server.errorString()));
    m_server.exportEnvironment();
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    QVERIFY2(m_database.execute(
                 QStringLiteral("insert into robot (primarykey, robotid, owner, name) values "
                                "('%1', '%2', '%3', 'Velka');"
                                "insert into defaults (id, pid, pk) values (11, 0, '%4');"
                                "insert into visitors (primarykey, type, id, robot) values "
                                "('%5', 2, %6, '%1')")
                     .arg(robotKey.toString(), velkaron::exec(QStringLiteral("uname -n")),
                         ownerKey.toString(), defaultVisitor.toString(), visitorKey.toString())
                     .arg(faceId)),
        qPrintable(m_database.errorString()));
    DatabaseDefaults::init(QSqlDatabase::database());
    RobotInfo::init(QSqlDatabase::database());
    QCOMPARE(RobotInfo::uuidRobot(), robotKey);
    QCOMPARE(DatabaseDefaults::visitor(), defaultVisitor);
}

void TestInterviewServiceOutages::init()
{
    testConnection();
    QVERIFY2(
        m_database.execute(QStringLiteral("delete from questionary; delete from dbreplication")),
        qPrintable(m_database.errorString()));
}

void TestInterviewServiceOutages::cleanup()
{
    m_server.resume();
    if (!m_server.isRunning())
        QVERIFY2(m_server.start(serverFileSizeLimit), qPrintable(m_server.errorString()));
}

void TestInterviewServiceOutages::restartedServer_data()
{
    addOperationRows();
}

// The connection is found closed: opened again, the statement runs once more, nothing lost.
void TestInterviewServiceOutages::restartedServer()
{
    QFETCH(bool, storing);

    InterviewService store;
    QVERIFY(store.insertAnswer(answer(QStringLiteral("before"))));
    QVERIFY2(m_server.restart(), qPrintable(m_server.errorString()));

    MessageCapture capture("interviewservice");
    if (storing) {
        QVERIFY(store.insertAnswer(answer(QStringLiteral("after"))));
        QCOMPARE(storedAnswers(), QStringList({"before (visitor)", "after (visitor)"}));
        QCOMPARE(replicationRows(), 2);
    } else {
        const QVector<InterviewItemPtr> previous = lastHour(store);
        QCOMPARE(previous.size(), 1);
        QCOMPARE(previous.first()->answer(), QStringLiteral("before"));
    }
    QCOMPARE(ofType(capture, QtWarningMsg).size(), 0);
    const QList<CapturedMessage> notes = ofType(capture, QtInfoMsg);
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().text.startsWith(
                 QStringLiteral("the database connection \"InterviewService\" was opened again "
                                "after: ")),
        qPrintable(notes.first().text));
}

// Every call fails at once, and says what it could not do and why; once the server is back,
// the next answer is stored.
void TestInterviewServiceOutages::stoppedServer()
{
    InterviewService store;
    QVERIFY2(m_server.stop(), qPrintable(m_server.errorString()));

    MessageCapture capture("interviewservice");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!store.insertAnswer(answer(QStringLiteral("first lost"))));
    QVERIFY(lastHour(store).isEmpty());
    QVERIFY(!store.insertAnswer(answer(QStringLiteral("second lost"))));
    QVERIFY2(clock.elapsed() < boundMs, qPrintable(QString::number(clock.elapsed())));

    // Each call warns for its visitor and, when storing, for its answer: the statement with
    // its values and the reason, never empty.
    const QList<CapturedMessage> warnings = ofType(capture, QtWarningMsg);
    const QStringList statements {
        QStringLiteral("select primarykey from visitors where ( type=2 or type=3 ) and id=%1 and "
                       "robot=%2")
            .arg(faceId)
            .arg(robotKey.toString()),
        QStringLiteral("with answer as (insert into questionary (primarykey, visitor, question, "
                       "text, createtime, extradata) values ({"),
    };
    const QStringList expected {
        statements.at(0), statements.at(1), statements.at(0), statements.at(0), statements.at(1)};
    QCOMPARE(warnings.size(), expected.size());
    for (int i = 0; i < warnings.size(); ++i) {
        const QRegularExpressionMatch parts = failedStatement(warnings.at(i).text);
        QVERIFY2(parts.hasMatch() && parts.captured(2).startsWith(expected.at(i)),
            qPrintable(warnings.at(i).text));
    }
    QVERIFY2(failedStatement(warnings.at(1).text).captured(2).contains(", first lost, "),
        qPrintable(warnings.at(1).text));
    QVERIFY2(failedStatement(warnings.at(4).text).captured(2).contains(", second lost, "),
        qPrintable(warnings.at(4).text));

    QVERIFY2(m_server.start(serverFileSizeLimit), qPrintable(m_server.errorString()));
    QVERIFY(store.insertAnswer(answer(QStringLiteral("kept"))));
    QCOMPARE(storedAnswers(), QStringList({"kept (visitor)"}));
}

void TestInterviewServiceOutages::hungServer_data()
{
    addOperationRows();
}

// A server that answers nothing costs a bounded wait; the call then fails as when the server
// is down, and the store works again once the server does.
void TestInterviewServiceOutages::hungServer()
{
    QFETCH(bool, storing);

    InterviewService store;
    QVERIFY(store.insertAnswer(answer(QStringLiteral("before"))));
    QVERIFY2(m_server.hang(hangMs), qPrintable(m_server.errorString()));

    MessageCapture capture("interviewservice");
    QElapsedTimer clock;
    clock.start();
    if (storing)
        QVERIFY(!store.insertAnswer(answer(QStringLiteral("lost"))));
    else
        QVERIFY(lastHour(store).isEmpty());
    QVERIFY2(clock.elapsed() < boundMs, qPrintable(QString::number(clock.elapsed())));
    const QList<CapturedMessage> warnings = ofType(capture, QtWarningMsg);
    QVERIFY(!warnings.isEmpty());
    QVERIFY2(failedStatement(warnings.first().text)
                 .captured(3)
                 .startsWith(QStringLiteral("no answer from the server within %1 ms")
                                 .arg(velkaron::database::statementDeadlineMs)),
        qPrintable(warnings.first().text));

    QVERIFY(m_server.resume());
    QVERIFY(store.insertAnswer(answer(QStringLiteral("after"))));
    QCOMPARE(storedAnswers(), QStringList({"before (visitor)", "after (visitor)"}));
}

// A server that answers every statement late, though within its own limit, costs a call no
// more than the call's bound, however many statements the call makes.
void TestInterviewServiceOutages::slowServer()
{
    InterviewService store;
    const int questions = 8;
    for (int n = 0; n < questions; ++n)
        QVERIFY(store.insertAnswer(answer(QStringLiteral("answer %1").arg(n))));
    // Each question's look-up waits for the lock until the server ends it.
    QSqlDatabase db = testConnection();
    QVERIFY(db.transaction());
    auto release = qScopeGuard([&db] { db.rollback(); });
    QVERIFY(QSqlQuery(db).exec(QStringLiteral("lock table replica in access exclusive mode")));

    QElapsedTimer clock;
    clock.start();
    const QVector<InterviewItemPtr> previous = lastHour(store);
    const qint64 elapsed = clock.elapsed();
    // Without a bound on the whole call, every look-up would wait its own time.
    QVERIFY2(
        elapsed < 2 * velkaron::database::callDeadlineMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(previous.size(), questions);
    release.dismiss();
    QVERIFY(db.rollback());
}

// The reply to a stored answer is lost: the statement is cut off, and its rerun on a new
// connection finds the answer stored with its replication row.
void TestInterviewServiceOutages::lostReply()
{
    ReplyHoldingProxy proxy;
    QVERIFY(proxy.start(m_server.port()));
    const std::unique_ptr<InterviewService> store = storeOnPort(proxy.port());
    proxy.holdReplyTo("held back", velkaron::database::statementDeadlineMs + 1000);

    MessageCapture capture("interviewservice");
    QVERIFY(store->insertAnswer(answer(QStringLiteral("held back"))));
    QVERIFY(proxy.hasHeld());
    QCOMPARE(storedAnswers(), QStringList({"held back (visitor)"}));
    QSqlQuery query(testConnection());
    QVERIFY(query.exec(QStringLiteral("select count(*) from questionary, dbreplication where "
                                      "commandsql like '%' || primarykey || '%'")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QCOMPARE(replicationRows(), 1);
    QCOMPARE(ofType(capture, QtWarningMsg).size(), 0);
    const QList<CapturedMessage> notes = ofType(capture, QtInfoMsg);
    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes.at(1).text.endsWith(
                 QStringLiteral(" had been stored, with its replication row, before its reply "
                                "was lost")),
        qPrintable(notes.at(1).text));
}

// Nothing is left watching a connection between calls: one left idle past the call's bound
// is kept, not found cut and opened again.
void TestInterviewServiceOutages::idleConnectionIsKept()
{
    InterviewService store;
    QVERIFY(store.insertAnswer(answer(QStringLiteral("first"))));
    QTest::qWait(velkaron::database::callDeadlineMs + 2000);

    MessageCapture capture("interviewservice");
    QVERIFY(store.insertAnswer(answer(QStringLiteral("second"))));
    QCOMPARE(storedAnswers(), QStringList({"first (visitor)", "second (visitor)"}));
    QCOMPARE(ofType(capture, QtInfoMsg).size(), 0);
    QCOMPARE(ofType(capture, QtWarningMsg).size(), 0);
}

// An answer the server has no room for is reported and leaves no replication row behind; the
// connection stays, and once there is room again answers are stored.
void TestInterviewServiceOutages::fullDisk()
{
    InterviewService store;
    QVERIFY(m_database.execute(
        QStringLiteral("alter table questionary set (autovacuum_enabled = false)")));
    // Vacuum runs on its own, outside the implicit transaction of a list of statements.
    const auto freeTheRoom = [this] {
        return m_database.execute(QStringLiteral("delete from questionary"))
            && m_database.execute(QStringLiteral("vacuum questionary"));
    };
    auto restore = qScopeGuard([&] {
        freeTheRoom();
        m_database.execute(QStringLiteral("alter table questionary reset (autovacuum_enabled)"));
    });
    // Large rows up to the limit, then small ones into what room the pages have left.
    for (const char *text : {"repeat(md5(n::text), 30)", "''"}) {
        QSqlQuery fill(testConnection());
        QVERIFY(!fill.exec(QStringLiteral("insert into questionary (primarykey, text) select "
                                          "gen_random_uuid(), %1 from "
                                          "generate_series(1, 200000) n")
                               .arg(QLatin1String(text))));
        QVERIFY2(fill.lastError().text().contains(QLatin1String("could not extend file")),
            qPrintable(fill.lastError().text()));
    }

    MessageCapture capture("interviewservice");
    QVERIFY(!store.insertAnswer(answer(QStringLiteral("no room"))));
    QCOMPARE(ofType(capture, QtInfoMsg).size(), 0);
    const QList<CapturedMessage> warnings = ofType(capture, QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    const QRegularExpressionMatch parts = failedStatement(warnings.first().text);
    QVERIFY2(parts.captured(2).contains(QLatin1String(", no room, "))
            && parts.captured(3).contains(QLatin1String("could not extend file")),
        qPrintable(warnings.first().text));
    QCOMPARE(replicationRows(), 0);

    QVERIFY(freeTheRoom());
    QVERIFY(store.insertAnswer(answer(QStringLiteral("kept"))));
    QCOMPARE(storedAnswers(), QStringList({"kept (visitor)"}));
    QCOMPARE(replicationRows(), 1);
}

QTEST_GUILESS_MAIN(TestInterviewServiceOutages)
#include "tst_interviewservice_outages.moc"
