/*
 * Tests of InterviewService against a live test database. They cover storing an answer together
 * with its replication row, reading earlier answers back, and the separate connection the store
 * opens under its own name. initTestCase writes the robot, defaults, visitor and question rows,
 * then initialises DatabaseDefaults and RobotInfo; init empties the answer and replication tables
 * before each test. Most tests keep the store inside a block so it is gone before the rows, and
 * the messages captured by MessageCapture, are checked. rows() reads through the default
 * connection, apart from the store's own one.
 */
#include "connectionbounds.h"
#include "databasedefaults.h"
#include "interviewservice.h"
#include "messagecapture.h"
#include "robotinfo.h"
#include "testdatabase.h"
#include "velkaronhelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QtTest>

using velkaron::test::CapturedMessage;
using velkaron::test::MessageCapture;
using velkaron::test::TestDatabase;

namespace {

QUuid key(const char *text)
{
    // QUuid::fromString gives a null uuid for malformed text, so a typo here would quietly become
    // the null key instead of failing.
    return QUuid::fromString(QLatin1String(text));
}

// Replication rows must carry ownerKey as their creator. otherRobot has no robot row; it only owns
// a visitor record.
const QUuid robotKey = key("{44444444-0000-4000-8000-000000000001}");
const QUuid ownerKey = key("{44444444-0000-4000-8000-000000000002}");
const QUuid defaultVisitor = key("{44444444-0000-4000-8000-000000000003}");
const QUuid otherRobot = key("{44444444-0000-4000-8000-000000000009}");

// Visitor records: faces 1001 (general base) and 1002 (temporary base) of this robot, 1003
// of another robot, 1004 of this robot but not recognised (type 1).
const QUuid generalVisitor = key("{66666666-0000-4000-8000-000000000001}");
const QUuid temporaryVisitor = key("{66666666-0000-4000-8000-000000000002}");
const QUuid otherRobotVisitor = key("{66666666-0000-4000-8000-000000000003}");
const QUuid unrecognisedVisitor = key("{66666666-0000-4000-8000-000000000004}");

// Interview questions of this robot; the third is no longer relevant.
const QUuid question1 = key("{55555555-0000-4000-8000-000000000001}");
const QUuid question2 = key("{55555555-0000-4000-8000-000000000002}");
const QUuid staleQuestion = key("{55555555-0000-4000-8000-000000000003}");
// Only question1 has a category and an anchor, so the read-back test can check that both come back
// with it.
const QUuid category = key("{77777777-0000-4000-8000-000000000001}");
const QUuid anchor = key("{77777777-0000-4000-8000-000000000002}");

// Log messages from the store begin with these texts, and the tests match captured messages
// against them.
const QString visitorSignature
    = QStringLiteral("QUuid InterviewServicePrivate::visitor(const qint64&)");
const QString insertSignature
    = QStringLiteral("virtual bool InterviewService::insertAnswer(const InterviewItemPtr&)");

// Only the face's type and id are set. The visitor look-up query uses the id, and in getPrevious a
// type-1 face leads to no database read at all.
UserData user(FaceInfo::Type type, qint64 faceId)
{
    FaceInfo face;
    face.setType(type);
    face.setId(faceId);
    UserData user;
    user.setInfo(face);
    return user;
}

InterviewItemPtr answer(qint64 faceId, const QUuid &question, const QString &text,
    Replica::Type type = Replica::Interview)
{
    auto replica = ReplicaPtr::create();
    // The question is given by uuid alone, with number 0, and it comes back the same way from
    // getPrevious.
    replica->setId(ID(0, question));
    replica->setType(type);
    auto item = InterviewItemPtr::create();
    item->setUser(user(FaceInfo::GeneralBase, faceId));
    item->setQuestion(replica);
    item->setAnswer(text);
    // A minute in the past, so a stored createtime of the insert moment would not compare equal,
    // and the answer still falls inside the one-hour listing window used later.
    item->setDateTime(QDateTime::currentDateTime().addSecs(-60));
    // Five bytes: a NUL, 0x01, a quote, a backslash and 'x'. The explicit length keeps the leading
    // NUL from ending the array, and extradata must round-trip byte for byte.
    item->setExtraData(QByteArray("\x00\x01'\\x", 5));
    return item;
}

// The rows of a table, each as its columns by name, in the given order.
QList<QSqlRecord> rows(const QString &table, const QString &order)
{
    QList<QSqlRecord> result;
    QSqlQuery query(QSqlDatabase::database());
    // Table and order go into the SQL text as given; order "1" sorts by the first column. A failed
    // query yields an empty list rather than a test failure.
    if (query.exec(QStringLiteral("select * from %1 order by %2").arg(table, order))) {
        while (query.next())
            result.append(query.record());
    }
    return result;
}

QStringList answerTexts(const QVector<InterviewItemPtr> &items)
{
    QStringList texts;
    for (const InterviewItemPtr &item : items)
        texts.append(item->answer());
    return texts;
}

// A local port where nothing listens.
quint16 closedPort()
{
    // listen() with no port takes a free one from the system. Once server is destroyed on return,
    // nothing listens on that port.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class TestInterviewService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void insertAnswer_data();
    void insertAnswer();
    void insertAnswerRefused_data();
    void insertAnswerRefused();
    void answersAreStoredAsGiven_data();
    void answersAreStoredAsGiven();
    void answersTheDatabaseCannotHold_data();
    void answersTheDatabaseCannotHold();
    void failedStatements_data();
    void failedStatements();

    void getPrevious_data();
    void getPrevious();
    void previousAnswersComeBackWhole();

    void connectionBounds_data();
    void connectionBounds();
    void connectOptionsAreKept_data();
    void connectOptionsAreKept();
    void withoutConnection();

private:
    // Created once in initTestCase and shared by every test; the tests reach it through the
    // default QSqlDatabase connection.
    TestDatabase m_database;
};

void TestInterviewService::initTestCase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    QSqlQuery robot(QSqlDatabase::database());
    robot.prepare(QStringLiteral("insert into robot (primarykey, robotid, owner, name) "
                                 "values (:key, :robotid, :owner, 'Velka')"));
    robot.bindValue(QStringLiteral(":key"), robotKey);
    // The row carries this machine's node name, which is what lets RobotInfo::init below resolve
    // robotKey, as the check after it requires.
    robot.bindValue(QStringLiteral(":robotid"), velkaron::exec(QStringLiteral("uname -n")));
    robot.bindValue(QStringLiteral(":owner"), ownerKey);
    QVERIFY2(robot.exec(), qPrintable(robot.lastError().text()));
    // The defaults row gives DatabaseDefaults::visitor() its key. The visitor rows set out the
    // cases named in the comment on the visitor keys.
    QVERIFY2(
        m_database.execute(
            QStringLiteral("insert into defaults (id, pid, pk) values (11, 0, '%1');"
                           "insert into visitors (primarykey, type, id, robot) values "
                           "('%2', 2, 1001, '%6'), ('%3', 3, 1002, '%6'), ('%4', 2, 1003, '%7'),"
                           "('%5', 1, 1004, '%6')")
                .arg(defaultVisitor.toString(), generalVisitor.toString(),
                    temporaryVisitor.toString(), otherRobotVisitor.toString(),
                    unrecognisedVisitor.toString(), robotKey.toString(), otherRobot.toString())),
        qPrintable(m_database.errorString()));
    // question1 has every field the read-back test checks, question2 has nulls and blanks, and the
    // stale question has relevance false. The link is written as 'media\/a.mp4' and must come back
    // as the URL media/a.mp4.
    QVERIFY2(m_database.execute(
                 QStringLiteral(
                     "insert into replica (primarykey, typereplica, relevance, robot, category, "
                     "anchor, text, link, action, emotion) values "
                     "('%1', 5, true, '%4', '%5', '%6', 'How was it?', 'media\\/a.mp4', "
                     "'[sleep:3][play:a.wav]', 11),"
                     "('%2', 5, true, '%4', null, null, 'Again?', '', '', 0),"
                     "('%3', 5, false, '%4', '%5', '%6', 'Stale?', '', '', 0)")
                     .arg(question1.toString(), question2.toString(), staleQuestion.toString(),
                         robotKey.toString(), category.toString(), anchor.toString())),
        qPrintable(m_database.errorString()));

    // The host's order: both records before the store.
    DatabaseDefaults::init(QSqlDatabase::database());
    // RobotInfo supplies the robot key the look-up queries use and the owner key replication rows
    // carry.
    RobotInfo::init(QSqlDatabase::database());
    QCOMPARE(RobotInfo::uuidRobot(), robotKey);
    QCOMPARE(DatabaseDefaults::visitor(), defaultVisitor);
}

void TestInterviewService::init()
{
    // Every test starts with no answers and no replication rows, so a count of 1 means this test
    // wrote the row.
    QVERIFY2(
        m_database.execute(QStringLiteral("delete from questionary; delete from dbreplication")),
        qPrintable(m_database.errorString()));
}

void TestInterviewService::insertAnswer_data()
{
    QTest::addColumn<qint64>("faceId");
    QTest::addColumn<QUuid>("visitor");

    QTest::newRow("general base") << qint64(1001) << generalVisitor;
    QTest::newRow("temporary base") << qint64(1002) << temporaryVisitor;
    // Any face without a recognised visitor record of this robot falls back to the default
    // visitor: an unknown id, another robot's face, or a type-1 record.
    QTest::newRow("no visitor record") << qint64(9999) << defaultVisitor;
    QTest::newRow("face of another robot") << qint64(1003) << defaultVisitor;
    QTest::newRow("record not recognised") << qint64(1004) << defaultVisitor;
}

void TestInterviewService::insertAnswer()
{
    QFETCH(qint64, faceId);
    QFETCH(QUuid, visitor);

    // The text holds quotes, a semicolon and a backslash, and the stored row must hold exactly the
    // same text.
    const InterviewItemPtr item = answer(faceId, question1, QStringLiteral("It's \"fine\"; \\ ok"));
    MessageCapture capture;
    // before and after bracket the store's whole life, so the replication row's createtime must
    // fall between them.
    const QDateTime before = QDateTime::currentDateTime();
    {
        // Destroying the store at the end of this block closes its connection before anything is
        // read back.
        InterviewService store;
        QVERIFY(store.insertAnswer(item));
    }
    const QDateTime after = QDateTime::currentDateTime();
    const QStringList log = capture.texts(QStringLiteral("interviewservice"));

    const QList<QSqlRecord> answers = rows(QStringLiteral("questionary"), QStringLiteral("1"));
    QCOMPARE(answers.size(), 1);
    const QSqlRecord stored = answers.first();
    const QUuid storedKey = stored.value(QStringLiteral("primarykey")).toUuid();
    QVERIFY(!storedKey.isNull());
    QCOMPARE(stored.value(QStringLiteral("visitor")).toUuid(), visitor);
    QCOMPARE(stored.value(QStringLiteral("question")).toUuid(), question1);
    QCOMPARE(stored.value(QStringLiteral("text")).toString(), item->answer());
    // createtime is the item's own date-time, a minute old, not the moment of the insert.
    QCOMPARE(stored.value(QStringLiteral("createtime")).toDateTime(), item->dateTime());
    QCOMPARE(
        stored.value(QStringLiteral("extradata")).toByteArray(), item->extraData().toByteArray());

    const QList<QSqlRecord> replications
        = rows(QStringLiteral("dbreplication"), QStringLiteral("1"));
    QCOMPARE(replications.size(), 1);
    const QSqlRecord replication = replications.first();
    // The replication command copies the new row into velkaron_db_server.questionary by its key,
    // written without braces.
    QCOMPARE(replication.value(QStringLiteral("commandsql")).toString(),
        QStringLiteral("insert into velkaron_db_server.questionary (select * from questionary "
                       "where primarykey='%1');")
            .arg(storedKey.toString(QUuid::WithoutBraces)));
    // A new replication row starts unreplicated and names the robot's owner as its creator.
    QCOMPARE(replication.value(QStringLiteral("replication")).toBool(), false);
    QCOMPARE(replication.value(QStringLiteral("creator")).toUuid(), ownerKey);
    const QDateTime queued = replication.value(QStringLiteral("createtime")).toDateTime();
    QVERIFY2(before <= queued && queued <= after, qPrintable(queued.toString(Qt::ISODateWithMs)));

    // Two traces: the visitor's look-up and the answer with its replication row.
    QCOMPARE(log.size(), 2);
    // The look-up query names the face id and this robot's braced key. The insert trace is pinned
    // only up to the new key, so the values after it are free.
    QCOMPARE(log.at(0),
        visitorSignature
            + QStringLiteral(" executed query: \"select primarykey from visitors where ( type=2 "
                             "or type=3 ) and id=%1 and robot=%2\"")
                  .arg(faceId)
                  .arg(robotKey.toString()));
    QVERIFY2(log.at(1).startsWith(insertSignature
                 + QStringLiteral(" executed query: \"with answer as (insert into questionary "
                                  "(primarykey, visitor, question, text, createtime, extradata) "
                                  "values (")
                 + storedKey.toString()),
        qPrintable(log.at(1)));
}

void TestInterviewService::insertAnswerRefused_data()
{
    QTest::addColumn<InterviewItemPtr>("item");

    // A null item, an item without a question, and one whose question is not of type Interview are
    // all refused, and each leaves both tables empty.
    QTest::newRow("null item") << InterviewItemPtr();
    const InterviewItemPtr withoutQuestion = answer(1001, question1, QStringLiteral("yes"));
    withoutQuestion->setQuestion(ReplicaPtr());
    QTest::newRow("no question") << withoutQuestion;
    QTest::newRow("plain replica")
        << answer(1001, question1, QStringLiteral("yes"), Replica::DefaultType);
}

void TestInterviewService::insertAnswerRefused()
{
    QFETCH(InterviewItemPtr, item);

    InterviewService store;
    QVERIFY(!store.insertAnswer(item));
    QVERIFY(rows(QStringLiteral("questionary"), QStringLiteral("1")).isEmpty());
    QVERIFY(rows(QStringLiteral("dbreplication"), QStringLiteral("1")).isEmpty());
}

void TestInterviewService::answersAreStoredAsGiven_data()
{
    QTest::addColumn<QString>("hostOptions");
    QTest::addColumn<QString>("text");

    // Quote, backslash, dollar-quote and placeholder texts, control characters, characters beyond
    // the BMP and non-characters, and a 100000-quote answer.
    const QList<QPair<const char *, QString>> texts {
        {"quotes and a backslash", QStringLiteral("It's \"fine\"; \\ ok")},
        {"a statement after a quote", QStringLiteral("'); delete from questionary; --")},
        {"a backslash before the quote", QStringLiteral("\\'); delete from dbreplication; --")},
        {"dollar quotes", QStringLiteral("$$); delete from questionary; --$$")},
        {"escape string syntax", QStringLiteral("E'\\x00' \\000 \\\\'")},
        {"placeholder names", QStringLiteral(":visitor, :text, :primarykey ?")},
        {"line ends and control characters", QStringLiteral("a\r\nb\tc\x01")},
        {"outside the basic plane and non-characters",
            QStringLiteral("\U0001F600 ") + QChar(0xFFFF) + QChar(0xFFFE)
                + QStringLiteral(" \u00e4")},
        {"a long answer", QString(100000, QLatin1Char('\'')) + QStringLiteral("x")},
    };
    // The driver puts the values into the statement text, escaped by what it found the
    // server's string syntax to be when it connected.
    for (const auto &text : texts) {
        // Every text runs twice: once on a plain connection, and once with
        // standard_conforming_strings off, where backslashes in ordinary string literals act as
        // escapes.
        QTest::addRow("%s", text.first) << QString() << text.second;
        QTest::addRow("%s, backslash escapes", text.first) << QStringLiteral(
            "options='-c standard_conforming_strings=off "
            "-c escape_string_warning=off'") << text.second;
    }
}

// Nothing an answer holds changes the statement: it is stored as it was given, and only it.
void TestInterviewService::answersAreStoredAsGiven()
{
    QFETCH(QString, hostOptions);
    QFETCH(QString, text);

    // The options must be in place when the store is built, because its connection is opened with
    // them. They are cleared at once so the default connection and later rows do not keep them.
    QSqlDatabase::database().setConnectOptions(hostOptions);
    MessageCapture capture;
    bool stored = false;
    {
        InterviewService store;
        QSqlDatabase::database().setConnectOptions(QString());
        stored = store.insertAnswer(answer(1001, question1, text));
    }
    QVERIFY(stored);
    const QList<QSqlRecord> answers = rows(QStringLiteral("questionary"), QStringLiteral("1"));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().value(QStringLiteral("text")).toString(), text);
    QCOMPARE(rows(QStringLiteral("dbreplication"), QStringLiteral("1")).size(), 1);
    // Not even a warning is logged, unlike the NUL and surrogate cases below.
    QCOMPARE(capture.warnings(), QStringList());
}

void TestInterviewService::answersTheDatabaseCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("nuls");
    QTest::addColumn<int>("units");

    // NULs, and surrogates that are not part of a high-then-low pair, are the UTF-16 units the
    // database cannot hold in text. high is a high surrogate and low a low one.
    const QChar nul(0);
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QChar replacement(QChar::ReplacementCharacter);
    QTest::newRow("a NUL inside") << QStringLiteral("a") + nul + QStringLiteral("b") << "ab" << 1
                                  << 0;
    QTest::newRow("nothing but NULs") << QString(3, nul) << "" << 3 << 0;
    QTest::newRow("a lone high surrogate")
        << QStringLiteral("x") + high + QStringLiteral("y")
        << QStringLiteral("x") + replacement + QStringLiteral("y") << 0 << 1;
    QTest::newRow("a high surrogate at the end")
        << QStringLiteral("x") + high << QStringLiteral("x") + replacement << 0 << 1;
    QTest::newRow("a lone low surrogate") << QString(low) + QStringLiteral("y")
                                          << QString(replacement) + QStringLiteral("y") << 0 << 1;
    // Reversed, neither surrogate has its partner in place, so both are replaced: 0 NULs and 2
    // units.
    QTest::newRow("a pair the wrong way round")
        << QString(low) + high << QString(replacement) + replacement << 0 << 2;
    // Worked row: 'a', NUL, high, high, low. The NUL is removed (1), the first high is replaced
    // because another high follows it (1), and the final high-low pair is kept.
    QTest::newRow("both, beside a whole pair")
        << QStringLiteral("a") + nul + high + high + low
        << QStringLiteral("a") + replacement + high + low << 1 << 1;
}

// Rather than lose the answer or change it silently: stored as near as the database can
// hold it, with one warning saying what was changed.
void TestInterviewService::answersTheDatabaseCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(int, nuls);
    QFETCH(int, units);

    MessageCapture capture;
    {
        InterviewService store;
        QVERIFY(store.insertAnswer(answer(1001, question1, text)));
    }
    const QList<QSqlRecord> answers = rows(QStringLiteral("questionary"), QStringLiteral("1"));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().value(QStringLiteral("text")).toString(), stored);
    QCOMPARE(rows(QStringLiteral("dbreplication"), QStringLiteral("1")).size(), 1);
    // There must be exactly one warning, naming the question in braces and the count of each kind
    // of change.
    QCOMPARE(capture.warnings(),
        QStringList(insertSignature
            + QStringLiteral(" the answer to the question %1 is stored with %2 NUL character(s) "
                             "taken out and %3 broken UTF-16 unit(s) replaced by U+FFFD")
                  .arg(question1.toString())
                  .arg(nuls)
                  .arg(units)));
}

void TestInterviewService::failedStatements_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QUuid>("visitor");
    QTest::addColumn<bool>("replicated");
    QTest::addColumn<QString>("signature");

    // The answer and its replication row are stored together or not at all.
    QTest::newRow("answer") << "questionary" << false << QUuid() << false << insertSignature;
    QTest::newRow("replication row")
        << "dbreplication" << false << QUuid() << false << insertSignature;
    // A lost visitor table costs only the look-up: the answer is stored for the default visitor,
    // it is replicated, and the result is still true.
    QTest::newRow("visitor look-up")
        << "visitors" << true << defaultVisitor << true << visitorSignature;
}

void TestInterviewService::failedStatements()
{
    QFETCH(QString, table);
    QFETCH(bool, stored);
    QFETCH(QUuid, visitor);
    QFETCH(bool, replicated);
    QFETCH(QString, signature);

    // Renaming a table away makes the statement that needs it fail. It is renamed back before any
    // check, so a failed check cannot leave it missing for later tests.
    QVERIFY(m_database.execute(QStringLiteral("alter table %1 rename to away").arg(table)));
    MessageCapture capture;
    bool result = false;
    {
        InterviewService store;
        result = store.insertAnswer(answer(1001, question1, QStringLiteral("yes")));
    }
    QList<CapturedMessage> warnings;
    // Debug traces are dropped; only warnings and above from the store's category are kept.
    for (const CapturedMessage &message : capture.messages()) {
        if (message.category == QLatin1String("interviewservice") && message.type != QtDebugMsg)
            warnings.append(message);
    }
    QVERIFY(m_database.execute(QStringLiteral("alter table away rename to %1").arg(table)));

    // True exactly when the answer was stored.
    QCOMPARE(result, stored);
    const QList<QSqlRecord> answers = rows(QStringLiteral("questionary"), QStringLiteral("1"));
    QCOMPARE(answers.size(), stored ? 1 : 0);
    if (stored)
        QCOMPARE(answers.first().value(QStringLiteral("visitor")).toUuid(), visitor);
    QCOMPARE(rows(QStringLiteral("dbreplication"), QStringLiteral("1")).size(), replicated ? 1 : 0);

    // A single warning, whichever table was missing, so the answer and its replication row fail as
    // one statement.
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().type, QtWarningMsg);
    // The database's wording is not pinned, only its place as the last quoted text.
    const QString text = warnings.first().text;
    QVERIFY2(text.startsWith(signature + QStringLiteral(" \"")) && text.endsWith(QLatin1Char('"')),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\" \"")), qPrintable(text));
}

void TestInterviewService::getPrevious_data()
{
    QTest::addColumn<int>("faceType");
    QTest::addColumn<qint64>("faceId");
    QTest::addColumn<int>("fromHours");
    QTest::addColumn<int>("toHours");
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("readsDatabase");

    // Face 1001's answers from the last 24 hours, newest first.
    const QStringList lastDay {"q2 1h ago", "q1 2h ago", "q1 3h ago"};
    QTest::newRow("all, newest first") << 2 << qint64(1001) << -24 << 0 << false << lastDay << true;
    // Ordered by question: the newest answer to the first question comes before a newer one.
    QTest::newRow("distinct: newest per question")
        << 2 << qint64(1001) << -24 << 0 << true << QStringList {"q1 2h ago", "q2 1h ago"} << true;
    // From 960 hours back to 2 hours ahead, the window reaches past the 30-day answer and the
    // answer dated an hour ahead.
    QTest::newRow("whole window") << 2 << qint64(1001) << -24 * 40 << 2 << false
                                  << QStringList {"q2 in 1h", "q2 1h ago", "q1 2h ago", "q1 3h ago",
                                         "q1 30 days ago"}
                                  << true;
    // A start in the future is moved to now, so +2h to +3h becomes now to +3h and finds the answer
    // at +1h.
    QTest::newRow("from in the future: from now")
        << 2 << qint64(1001) << 2 << 3 << false << QStringList {"q2 in 1h"} << true;
    // An end before the start is moved to now, so -24h to -48h gives the same last day.
    QTest::newRow("to before the start: up to now")
        << 2 << qint64(1001) << -24 << -48 << false << lastDay << true;
    QTest::newRow("temporary base")
        << 3 << qint64(1002) << -24 << 0 << false << QStringList {"temporary"} << true;
    // A type-1 face is never looked up, so nothing is read and nothing is logged.
    QTest::newRow("face not recognised")
        << 1 << qint64(1001) << -24 << 0 << false << QStringList() << false;
    // These fall back to the default visitor and read the database, yet return nothing, not even
    // the answer stored for the default visitor.
    QTest::newRow("no visitor record: default visitor")
        << 2 << qint64(9999) << -24 << 0 << false << QStringList() << true;
    QTest::newRow("face of another robot")
        << 2 << qint64(1003) << -24 << 0 << false << QStringList() << true;
}

void TestInterviewService::getPrevious()
{
    QFETCH(int, faceType);
    QFETCH(qint64, faceId);
    QFETCH(int, fromHours);
    QFETCH(int, toHours);
    QFETCH(bool, distinct);
    QFETCH(QStringList, answers);
    QFETCH(bool, readsDatabase);

    // Each row gets a random key and a createtime of the server's localtimestamp plus an interval,
    // e.g. '-3 hours'.
    const QString row = QStringLiteral("(gen_random_uuid(), '%1', '%2', '%3', localtimestamp + "
                                       "interval '%4')");
    QVERIFY2(m_database.execute(
                 QStringLiteral("insert into questionary (primarykey, visitor, question, text, "
                                "createtime) values ")
                 + QStringList {row.arg(generalVisitor.toString(), question1.toString(),
                                    QStringLiteral("q1 30 days ago"), QStringLiteral("-30 days")),
                     row.arg(generalVisitor.toString(), question1.toString(),
                         QStringLiteral("q1 3h ago"), QStringLiteral("-3 hours")),
                     row.arg(generalVisitor.toString(), question1.toString(),
                         QStringLiteral("q1 2h ago"), QStringLiteral("-2 hours")),
                     row.arg(generalVisitor.toString(), question2.toString(),
                         QStringLiteral("q2 1h ago"), QStringLiteral("-1 hours")),
                     row.arg(generalVisitor.toString(), question2.toString(),
                         QStringLiteral("q2 in 1h"), QStringLiteral("1 hours")),
                     row.arg(temporaryVisitor.toString(), question1.toString(),
                         QStringLiteral("temporary"), QStringLiteral("-1 hours")),
                     row.arg(defaultVisitor.toString(), question1.toString(),
                         QStringLiteral("default visitor"), QStringLiteral("-1 hours")),
                     row.arg(otherRobotVisitor.toString(), question1.toString(),
                         QStringLiteral("other robot"), QStringLiteral("-1 hours"))}
                       .join(QLatin1Char(','))),
        qPrintable(m_database.errorString()));

    const UserData visitor = user(FaceInfo::Type(faceType), faceId);
    const QDateTime now = QDateTime::currentDateTime();
    InterviewService store;
    // The capture starts after the store is built, so only messages from getPrevious count toward
    // readsDatabase.
    MessageCapture capture;
    // The window is now plus the row's hours; for example, -24 and 0 span the last day.
    const QVector<InterviewItemPtr> items = store.getPrevious(
        visitor, now.addSecs(fromHours * 3600), now.addSecs(toHours * 3600), distinct);

    QCOMPARE(answerTexts(items), answers);
    for (const InterviewItemPtr &item : items) {
        // Items carry the requested face's id back, and each question uuid must match its answer's
        // "q1" or "q2" prefix.
        QCOMPARE(item->user().info().id(), faceId);
        QCOMPARE(item->question()->id().uuid(),
            item->answer().startsWith(QLatin1String("q2")) ? question2 : question1);
    }
    QCOMPARE(!capture.texts(QStringLiteral("interviewservice")).isEmpty(), readsDatabase);
}

void TestInterviewService::previousAnswersComeBackWhole()
{
    InterviewService store;
    const InterviewItemPtr first = answer(1001, question1, QStringLiteral("It's \"fine\"; \\ ok"));
    const InterviewItemPtr second = answer(1001, staleQuestion, QStringLiteral("no"));
    // One second later than the first, so newest-first order puts it at index 0.
    second->setDateTime(first->dateTime().addSecs(1));
    // Text is kept as its bytes, a backslash included.
    second->setExtraData(QStringLiteral("C:\\temp\\ä"));
    QVERIFY(store.insertAnswer(first));
    QVERIFY(store.insertAnswer(second));

    const QVector<InterviewItemPtr> items = store.getPrevious(user(FaceInfo::GeneralBase, 1001),
        QDateTime::currentDateTime().addSecs(-3600), QDateTime::currentDateTime(), false);
    QCOMPARE(items.size(), 2);

    // A question that is no longer relevant keeps its key, its type and nothing else.
    const InterviewItemPtr &stale = items.at(0);
    QCOMPARE(stale->answer(), second->answer());
    QCOMPARE(stale->dateTime(), second->dateTime());
    // The QString extra data comes back as its UTF-8 bytes, not as a string.
    QCOMPARE(stale->extraData(), QVariant(QStringLiteral("C:\\temp\\ä").toUtf8()));
    QCOMPARE(stale->question()->id().uuid(), staleQuestion);
    QCOMPARE(stale->question()->type(), Replica::Interview);
    QVERIFY(stale->question()->text().isEmpty());
    QVERIFY(stale->question()->category().isNull());

    const InterviewItemPtr &answered = items.at(1);
    QCOMPARE(answered->user().info().id(), qint64(1001));
    QCOMPARE(answered->answer(), first->answer());
    QCOMPARE(answered->dateTime(), first->dateTime());
    QCOMPARE(answered->extraData(), first->extraData());
    const ReplicaPtr question = answered->question();
    // The number part comes back 0, so only the uuid identifies the question.
    QCOMPARE(question->id().id(), 0u);
    QCOMPARE(question->id().uuid(), question1);
    QCOMPARE(question->type(), Replica::Interview);
    QCOMPARE(question->category().uuid(), category);
    QCOMPARE(question->anchor().uuid(), anchor);
    QCOMPARE(question->text(), QStringLiteral("How was it?"));
    // The escaped link comes back as a plain URL, and '[sleep:3][play:a.wav]' comes back as two
    // actions.
    QCOMPARE(question->url(), QUrl(QStringLiteral("media/a.mp4")));
    QCOMPARE(question->actions().size(), 2);
    // The animation stays ReplicaDefault whatever emotion value the question row holds.
    QCOMPARE(question->animation(), Animation::ReplicaDefault);
}

void TestInterviewService::connectionBounds_data()
{
    QTest::addColumn<QString>("hostOptions");
    QTest::addColumn<QString>("options");

    // The default bounds are a 3 s connect time-out, TCP keepalives, and a 4000 ms statement
    // time-out passed as a server option.
    const QString bounds = QStringLiteral("connect_timeout=3;keepalives=1;keepalives_idle=5;"
                                          "keepalives_interval=2;keepalives_count=3;"
                                          "options='-c statement_timeout=4000'");
    QTest::newRow("none") << QString() << bounds;
    QTest::newRow("blanks only") << "  " << bounds;
    // Host options that share no key with the bounds are kept after them.
    QTest::newRow("other options") << "sslmode=require" << bounds + ";sslmode=require";
    // A key the host set itself is dropped from the bounds, and the host's value is kept at the
    // end.
    QTest::newRow("the host's own time-out")
        << "connect_timeout=10"
        << "keepalives=1;keepalives_idle=5;keepalives_interval=2;keepalives_count=3;"
           "options='-c statement_timeout=4000';connect_timeout=10";
    // Keys are found between blanks, with blanks allowed around '=', so keepalives and
    // connect_timeout both leave the bounds.
    QTest::newRow("apart by blanks, blanks around =")
        << "sslmode=require keepalives = 0 connect_timeout =7"
        << "keepalives_idle=5;keepalives_interval=2;keepalives_count=3;"
           "options='-c statement_timeout=4000';sslmode=require keepalives = 0 connect_timeout =7";
    // The host's options= replaces the bounds' options whole, so the 4000 ms statement time-out is
    // not added.
    QTest::newRow("the host's server options")
        << "options='-c search_path=robot -c work_mem=64kB'"
        << "connect_timeout=3;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
           "keepalives_count=3;options='-c search_path=robot -c work_mem=64kB'";
    // Keys inside a quoted value, escaped quote included, do not count as set.
    QTest::newRow("a key inside a quoted value")
        << "application_name='x connect_timeout=1 \\' options=y'"
        << bounds + ";application_name='x connect_timeout=1 \\' options=y'";
}

// The bounds the host did not set itself go in front of its options.
void TestInterviewService::connectionBounds()
{
    QFETCH(QString, hostOptions);
    QFETCH(QString, options);
    QCOMPARE(velkaron::database::boundedConnectOptions(hostOptions), options);
}

void TestInterviewService::connectOptionsAreKept_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("cloneOptions");
    QTest::addColumn<QString>("statementTimeout");

    // The store's connection gets the bounded options plus its own application_name.
    // statement_timeout reads back as the bound's 4s or as the host's 4321ms.
    QTest::newRow("none") << QString()
                          << velkaron::database::boundedConnectOptions()
            + ";application_name=interview"
                          << "4s";
    const QString host
        = QStringLiteral("sslmode=disable;connect_timeout=5;options='-c statement_timeout=4321'");
    QTest::newRow("the host's") << host
                                << velkaron::database::boundedConnectOptions(host)
            + ";application_name=interview"
                                << "4321ms";
    // libpq reads an empty value there, which must not take the store's name for its value.
    QTest::newRow("the host's, an empty value at their end")
        << "options="
        << velkaron::database::boundedConnectOptions("options=") + "'';application_name=interview"
        << "0";
}

void TestInterviewService::connectOptionsAreKept()
{
    QFETCH(QString, options);
    QFETCH(QString, cloneOptions);
    QFETCH(QString, statementTimeout);

    QSqlDatabase::database().setConnectOptions(options);
    {
        InterviewService store;
        QSqlDatabase::database().setConnectOptions(QString());
        // Looked up without opening, so isOpen() shows the store itself opened the connection.
        QSqlDatabase clone = QSqlDatabase::database(QStringLiteral("InterviewService"), false);
        QVERIFY(clone.isOpen());
        QCOMPARE(clone.connectOptions(), cloneOptions);
        // The server sees the bounds, the host's options and the store's name.
        QSqlQuery query(clone);
        QVERIFY(query.exec(QStringLiteral("select current_setting('application_name'), "
                                          "current_setting('statement_timeout')")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("interview"));
        QCOMPARE(query.value(1).toString(), statementTimeout);
    }
    // The named connection is removed again once the store is destroyed.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("InterviewService")));
}

void TestInterviewService::withoutConnection()
{
    // The default connection is closed and pointed at a port where nothing listens, so the store's
    // copy of it cannot open. The port is restored and reopened before any check.
    QSqlDatabase db = QSqlDatabase::database();
    const int port = db.port();
    db.close();
    db.setPort(closedPort());
    MessageCapture capture;
    bool stored = true;
    QVector<InterviewItemPtr> previous;
    {
        InterviewService store;
        stored = store.insertAnswer(answer(1001, question1, QStringLiteral("yes")));
        previous = store.getPrevious(user(FaceInfo::GeneralBase, 1001),
            QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime(), false);
    }
    QList<CapturedMessage> messages;
    for (const CapturedMessage &message : capture.messages()) {
        if (message.category == QLatin1String("interviewservice"))
            messages.append(message);
    }
    db.setPort(port);
    QVERIFY(db.open());

    // Without a connection, the insert reports failure, the listing is empty, and neither table
    // gained a row.
    QVERIFY(!stored);
    QVERIFY(previous.isEmpty());
    QVERIFY(rows(QStringLiteral("questionary"), QStringLiteral("1")).isEmpty());
    QVERIFY(rows(QStringLiteral("dbreplication"), QStringLiteral("1")).isEmpty());

    // The failed open, then one warning per statement: the answer's visitor, the answer and
    // the visitor of the listing.
    QCOMPARE(messages.size(), 4);
    for (const CapturedMessage &message : messages)
        QCOMPARE(message.type, QtWarningMsg);
    QVERIFY2(messages.at(0).text.startsWith(
                 QStringLiteral("cannot open the database connection \"InterviewService\"")),
        qPrintable(messages.at(0).text));
    // After the failed open come the visitor look-up for insertAnswer, the insert itself, and the
    // visitor look-up for getPrevious; no further warning follows from the listing.
    const QStringList signatures {visitorSignature, insertSignature, visitorSignature};
    for (int i = 0; i < signatures.size(); ++i)
        QVERIFY2(messages.at(i + 1).text.startsWith(signatures.at(i) + QLatin1Char(' ')),
            qPrintable(messages.at(i + 1).text));
}

QTEST_MAIN(TestInterviewService)
#include "tst_interviewservice.moc"
