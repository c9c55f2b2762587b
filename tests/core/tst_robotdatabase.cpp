/*
 * Checks, in child processes, what DatabaseDefaults and RobotInfo publish through their static
 * accessors in four cases: before init, after init from the defaults and robot rows, after init
 * from a closed connection, and with the robot row missing. It also checks the warnings their
 * constructors log when statements fail, and how queryToString renders bound values. initTestCase
 * fills a test database once. Each records test starts a fresh child through runRecords, which
 * parses the child's key=value output into a map and compares it with startingValues or rowValues.
 * missingRobotRowGivesStartingValues and failingStatementsAreLogged change the tables and restore
 * them before their checks.
 */
#include "childprocess.h"
#include "databasedefaults.h"
#include "messagecapture.h"
#include "querytostring.h"
#include "robotinfo.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <cstdio>

using velkaron::test::TestDatabase;

namespace {

// Primary key and owner bound into this host's robot row; rowValues expects them back as uuidRobot
// and uuidOwner.
const QUuid robotKey = QUuid::fromString(QStringLiteral("{11111111-0000-4000-8000-000000000001}"));
const QUuid ownerKey = QUuid::fromString(QStringLiteral("{11111111-0000-4000-8000-000000000002}"));

// Renders an ID as its number, a space and its braced uuid, e.g. "31
// {22222222-0000-4000-8000-000000000003}" for the defaults row with id 3.
QString idText(const ID &id)
{
    return QStringLiteral("%1 %2").arg(id.id()).arg(id.uuid().toString());
}

// What a child reads through the static accessors, as "key=value" lines.
void printRecords()
{
    // Gender is printed as its integer value, an invalid creation time as "invalid" and the age
    // with six decimals, so the parent can compare exact strings.
    const QList<QPair<const char *, QString>> values {
        {"visitor", DatabaseDefaults::visitor().toString()},
        {"interaction", DatabaseDefaults::interaction().toString()},
        {"nonInteraction", DatabaseDefaults::nonInteraction().toString()},
        {"defaultRobot", DatabaseDefaults::defaultRobot().toString()},
        {"defaultOwner", DatabaseDefaults::defaultOwner().toString()},
        {"defaultAnchor", idText(DatabaseDefaults::defaultAnchor())},
        {"defaultCategory", idText(DatabaseDefaults::defaultCategory())},
        {"defaultCase", idText(DatabaseDefaults::defaultCase())},
        {"uuidRobot", RobotInfo::uuidRobot().toString()},
        {"uuidOwner", RobotInfo::uuidOwner().toString()},
        {"name", RobotInfo::name()},
        {"gender", QString::number(int(RobotInfo::gender()))},
        {"dateOfCreation",
            RobotInfo::dateOfCreation().isValid()
                ? RobotInfo::dateOfCreation().toString(Qt::ISODateWithMs)
                : QStringLiteral("invalid")},
        {"active", RobotInfo::active() ? QStringLiteral("true") : QStringLiteral("false")},
        {"age", QString::number(RobotInfo::age(), 'f', 6)},
    };
    // The value follows the first '=', which is where runRecords splits each line.
    for (const auto &value : values)
        std::printf("%s=%s\n", value.first, qPrintable(value.second));
}

// Runs uname -n and returns its trimmed output, waiting up to waitForFinished's default 30
// seconds. The result is empty if the command fails or prints nothing, which initTestCase rejects.
QString hostName()
{
    QProcess uname;
    uname.start(QStringLiteral("uname"), {QStringLiteral("-n")});
    uname.waitForFinished();
    return QString::fromLocal8Bit(uname.readAllStandardOutput()).trimmed();
}

} // namespace

// argv[1]: "before" reads without init; "open" inits from the default connection, then inits
// again inside a transaction that changes every row; "closed" inits from a closed connection
// first and from the open one afterwards.
VELKARON_TEST_CHILD(records)
{
    QCoreApplication app(argc, argv);
    // argv[1] is the one argument runRecords passes; any mode other than "open" or "closed", such
    // as "before", prints without any init.
    const QByteArray mode = argv[1];
    if (mode == "open" || mode == "closed") {
        QString error;
        // Added but never opened; in "open" mode it stays unused.
        QSqlDatabase closed
            = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("closed"));
        if (mode == "closed") {
            DatabaseDefaults::init(closed);
            RobotInfo::init(closed);
        }
        // On failure the error goes to standard error with exit code 3, and runRecords reports
        // that text as a failed check.
        if (!TestDatabase::configureDefaultConnection(QString(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 3;
        }
        QSqlDatabase db = QSqlDatabase::database();
        DatabaseDefaults::init(db);
        RobotInfo::init(db);
        // The updates set pid 99, new keys, name 'changed' and no activity for the second init to
        // see, and the rollback leaves the parent's rows as inserted. printRecords runs after the
        // rollback but prints what the inits published.
        db.transaction();
        QSqlQuery(db).exec(QStringLiteral("update defaults set pid = 99, pk = gen_random_uuid(); "
                                          "update robot set name = 'changed', activity = false"));
        DatabaseDefaults::init(db);
        RobotInfo::init(db);
        db.rollback();
    }
    printRecords();
    return 0;
}

class TestRobotDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void recordsBeforeInit();
    void recordsFromRows();
    void closedConnectionPublishesStartingValues();
    void missingRobotRowGivesStartingValues();
    void failingStatementsAreLogged();

    void queryToString_data();
    void queryToString();

private:
    QMap<QString, QString> runRecords(const QString &mode, QByteArray *standardError = nullptr);
    static QMap<QString, QString> startingValues();
    QMap<QString, QString> rowValues() const;
    bool insertRobotRow();

    // Holds the database the children reach through environment().
    TestDatabase m_database;
    // Host name read once in initTestCase; used as robotid of the robot row and as the key of the
    // delete in missingRobotRowGivesStartingValues.
    QString m_host;
};

void TestRobotDatabase::initTestCase()
{
    QVERIFY2(m_database.create(), qPrintable(m_database.errorString()));
    // Must be set before insertRobotRow, which binds it as robotid.
    m_host = hostName();
    QVERIFY(!m_host.isEmpty());
    // In the order read; ids 6 to 9 and 13 mean nothing, the second row 4 wins.
    QVERIFY2(m_database.execute(
                 QStringLiteral("insert into defaults (id, pid, pk) values "
                                "(1, 0, '{22222222-0000-4000-8000-000000000001}'),"
                                "(2, 0, '{22222222-0000-4000-8000-000000000002}'),"
                                "(3, 31, '{22222222-0000-4000-8000-000000000003}'),"
                                "(4, 41, '{22222222-0000-4000-8000-000000000004}'),"
                                "(5, 4294967295, '{22222222-0000-4000-8000-000000000005}'),"
                                "(6, 6, '{22222222-0000-4000-8000-000000000006}'),"
                                "(7, 7, '{22222222-0000-4000-8000-000000000007}'),"
                                "(8, 8, '{22222222-0000-4000-8000-000000000008}'),"
                                "(9, 9, '{22222222-0000-4000-8000-000000000009}'),"
                                "(10, 0, '{22222222-0000-4000-8000-000000000010}'),"
                                "(11, 0, '{22222222-0000-4000-8000-000000000011}'),"
                                "(12, 0, '{22222222-0000-4000-8000-000000000012}'),"
                                "(4, 42, '{22222222-0000-4000-8000-000000000044}'),"
                                "(13, 13, '{22222222-0000-4000-8000-000000000013}')")),
        qPrintable(m_database.errorString()));
    QVERIFY2(insertRobotRow(), qPrintable(m_database.errorString()));
    // A second, inactive robot row with another robotid and an older creation time; the expected
    // values show that this host's row is the one read.
    QVERIFY2(
        m_database.execute(QStringLiteral(
            "insert into robot (primarykey, robotid, owner, name, createtime, activity) values "
            "('{33333333-0000-4000-8000-000000000001}', 'other-robot', "
            "'{33333333-0000-4000-8000-000000000002}', 'Other', '2001-01-01 00:00:00', false)")),
        qPrintable(m_database.errorString()));
}

bool TestRobotDatabase::insertRobotRow()
{
    // Noon, 730 days back: the age does not depend on the time of day.
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral(
        "insert into robot (primarykey, robotid, owner, name, createtime, activity) "
        "values (:key, :robotid, :owner, 'Velka', current_date - 730 + time '12:00', true)"));
    query.bindValue(QStringLiteral(":key"), robotKey);
    // The host name as robotid lets missingRobotRowGivesStartingValues delete exactly this row.
    query.bindValue(QStringLiteral(":robotid"), m_host);
    query.bindValue(QStringLiteral(":owner"), ownerKey);
    return query.exec();
}

QMap<QString, QString> TestRobotDatabase::runRecords(const QString &mode, QByteArray *standardError)
{
    // Starts the child "records" with mode as its only argument and the database's environment.
    const auto result
        = velkaron::test::runChild(QStringLiteral("records"), {mode}, m_database.environment());
    // QVERIFY returns without a value, so it sits in a void lambda; a failure is recorded and the
    // lambda left, but the output is still parsed and returned.
    [&] {
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
    }();
    if (standardError)
        *standardError = result.standardError;
    QMap<QString, QString> values;
    // Lines without '=' or starting with it are skipped; "age=1.998631" becomes key "age" with
    // value "1.998631".
    for (const QByteArray &line : result.standardOutput.split('\n')) {
        const int separator = line.indexOf('=');
        if (separator > 0)
            values.insert(QString::fromUtf8(line.left(separator)),
                QString::fromUtf8(line.mid(separator + 1)));
    }
    return values;
}

QMap<QString, QString> TestRobotDatabase::startingValues()
{
    // Every uuid reads as the text of a null QUuid, each ID as 0 with that text, and name as an
    // empty string.
    const QString null = QUuid().toString();
    return {{QStringLiteral("visitor"), null}, {QStringLiteral("interaction"), null},
        {QStringLiteral("nonInteraction"), null}, {QStringLiteral("defaultRobot"), null},
        {QStringLiteral("defaultOwner"), null},
        {QStringLiteral("defaultAnchor"), QStringLiteral("0 ") + null},
        {QStringLiteral("defaultCategory"), QStringLiteral("0 ") + null},
        {QStringLiteral("defaultCase"), QStringLiteral("0 ") + null},
        {QStringLiteral("uuidRobot"), null}, {QStringLiteral("uuidOwner"), null},
        {QStringLiteral("name"), QString()}, {QStringLiteral("gender"), QStringLiteral("0")},
        {QStringLiteral("dateOfCreation"), QStringLiteral("invalid")},
        {QStringLiteral("active"), QStringLiteral("false")},
        {QStringLiteral("age"), QStringLiteral("0.000000")}};
}

QMap<QString, QString> TestRobotDatabase::rowValues() const
{
    // Two digits fill %1, so "03" gives the key of the defaults row with id 3.
    const QString key = QStringLiteral("{22222222-0000-4000-8000-0000000000%1}");
    QMap<QString, QString> values = startingValues();
    values[QStringLiteral("defaultRobot")] = key.arg(QStringLiteral("01"));
    values[QStringLiteral("nonInteraction")] = key.arg(QStringLiteral("02"));
    // Each ID pairs a row's pid with its key: id 3 gives "31 …", id 4 the later row's 42 with the
    // key ending 44, and id 5 prints 4294967295 unchanged.
    values[QStringLiteral("defaultCase")] = QStringLiteral("31 ") + key.arg(QStringLiteral("03"));
    values[QStringLiteral("defaultCategory")]
        = QStringLiteral("42 ") + key.arg(QStringLiteral("44"));
    values[QStringLiteral("defaultAnchor")]
        = QStringLiteral("4294967295 ") + key.arg(QStringLiteral("05"));
    values[QStringLiteral("interaction")] = key.arg(QStringLiteral("10"));
    values[QStringLiteral("visitor")] = key.arg(QStringLiteral("11"));
    values[QStringLiteral("defaultOwner")] = key.arg(QStringLiteral("12"));
    values[QStringLiteral("uuidRobot")] = robotKey.toString();
    values[QStringLiteral("uuidOwner")] = ownerKey.toString();
    values[QStringLiteral("name")] = QStringLiteral("Velka");
    // Noon 730 days back in local time, matching what insertRobotRow stored.
    values[QStringLiteral("dateOfCreation")]
        = QDateTime(QDate::currentDate().addDays(-730), QTime(12, 0)).toString(Qt::ISODateWithMs);
    values[QStringLiteral("active")] = QStringLiteral("true");
    // 730 / 365.25 prints as "1.998631".
    values[QStringLiteral("age")] = QString::number(730 / 365.25, 'f', 6);
    return values;
}

void TestRobotDatabase::recordsBeforeInit()
{
    // A child that never calls init prints the starting values.
    QCOMPARE(runRecords(QStringLiteral("before")), startingValues());
}

void TestRobotDatabase::recordsFromRows()
{
    // The second init read the changed rows but kept the first record.
    QCOMPARE(runRecords(QStringLiteral("open")), rowValues());
}

void TestRobotDatabase::closedConnectionPublishesStartingValues()
{
    // An init from a connection never opened publishes the starting values, and the later init
    // from the open connection does not replace them.
    QCOMPARE(runRecords(QStringLiteral("closed")), startingValues());
}

void TestRobotDatabase::missingRobotRowGivesStartingValues()
{
    // Removes only this host's robot row; the 'other-robot' row stays, and the child still
    // publishes no robot values from it.
    QVERIFY(
        m_database.execute(QStringLiteral("delete from robot where robotid = '%1'").arg(m_host)));
    QByteArray standardError;
    const QMap<QString, QString> values = runRecords(QStringLiteral("open"), &standardError);
    // The row is restored before any check, because a failing QCOMPARE leaves the slot early and
    // later tests need it.
    QVERIFY2(insertRobotRow(), qPrintable(m_database.errorString()));

    QMap<QString, QString> expected = startingValues();
    const QMap<QString, QString> rows = rowValues();
    // The defaults rows are untouched, so these eight entries take their row values while the
    // robot entries keep their starting values.
    for (const char *key : {"visitor", "interaction", "nonInteraction", "defaultRobot",
             "defaultOwner", "defaultAnchor", "defaultCategory", "defaultCase"})
        expected[QLatin1String(key)] = rows.value(QLatin1String(key));
    QCOMPARE(values, expected);
    // A missing robot row writes nothing to the child's standard error.
    QVERIFY2(standardError.isEmpty(), standardError.constData());
}

void TestRobotDatabase::failingStatementsAreLogged()
{
    QSqlDatabase closed
        = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("closed"));
    // With both tables renamed, the statements run on the open connection fail.
    QVERIFY(m_database.execute(QStringLiteral("alter table defaults rename to defaults_away; "
                                              "alter table robot rename to robot_away")));
    velkaron::test::MessageCapture capture;
    {
        const DatabaseDefaults fromClosed(closed);
        const RobotInfo robotFromClosed(closed, m_host);
        // Objects built from the unopened connection log nothing.
        QVERIFY(capture.messages().isEmpty());
        const DatabaseDefaults defaults(QSqlDatabase::database());
        const RobotInfo robot(QSqlDatabase::database(), m_host);
    }
    // Messages are taken after the block has ended the lifetime of all four objects.
    const QList<velkaron::test::CapturedMessage> messages = capture.messages();
    QVERIFY(m_database.execute(QStringLiteral("alter table defaults_away rename to defaults; "
                                              "alter table robot_away rename to robot")));
    // The handle is cleared first because removeDatabase warns while a QSqlDatabase copy of that
    // connection is still alive.
    closed = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("closed"));

    // One warning from each private constructor, in construction order.
    QCOMPARE(messages.size(), 2);
    const QStringList signatures {
        QStringLiteral("DatabaseDefaultsPrivate::DatabaseDefaultsPrivate(const QSqlDatabase&) \""),
        QStringLiteral(
            "RobotInfoPrivate::RobotInfoPrivate(const QSqlDatabase&, const QString&) \"")};
    for (int i = 0; i < messages.size(); ++i) {
        const velkaron::test::CapturedMessage &message = messages.at(i);
        QCOMPARE(message.type, QtWarningMsg);
        QCOMPARE(message.category, QStringLiteral("default"));
        // The database's own wording is not pinned, only its place as a quoted text.
        QVERIFY2(message.text.startsWith(signatures.at(i)), qPrintable(message.text));
        // Each signature already ends with the opening quote, so a size greater than its size plus
        // one means at least one character of database text before the closing quote.
        QVERIFY2(message.text.endsWith(QLatin1Char('"'))
                && message.text.size() > signatures.at(i).size() + 1,
            qPrintable(message.text));
    }
}

void TestRobotDatabase::queryToString_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("rendered");

    // Values are inserted as their text, without quoting.
    QTest::newRow("robot id, no quotes added")
        << "select * from robot where robotid=:id" << QVariantMap {{":id", "robot-7"}}
        << "select * from robot where robotid=robot-7";
    QTest::newRow("no bound values") << "select 1" << QVariantMap() << "select 1";
    // Whole names only, in one pass: neither a longer name nor a value is rewritten.
    QTest::newRow("name that begins another")
        << "select :to::text, :topic::text" << QVariantMap {{":to", "A"}, {":topic", "B"}}
        << "select A::text, B::text";
    QTest::newRow("value holding a name")
        << "select :a::text, :b::text" << QVariantMap {{":a", ":b"}, {":b", "x"}}
        << "select :b::text, x::text";
    QTest::newRow("quoted text is no placeholder")
        << "select ':id', :id::text" << QVariantMap {{":id", "v"}} << "select ':id', v::text";
    // A null string value renders as nothing, leaving only the cast.
    QTest::newRow("null value") << "select :n::text"
                                << QVariantMap {{":n", QVariant(QVariant::String)}}
                                << "select ::text";
    // A QUuid renders as its braced toString text and an int as its decimal digits.
    QTest::newRow("uuid and number")
        << "select :key::uuid, :count::int" << QVariantMap {{":key", robotKey}, {":count", 42}}
        << "select " + robotKey.toString() + "::uuid, 42::int";
}

void TestRobotDatabase::queryToString()
{
    QFETCH(QString, statement);
    QFETCH(QVariantMap, values);
    QFETCH(QString, rendered);

    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.prepare(statement));
    // Each value is bound under its placeholder name, colon included.
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        query.bindValue(value.key(), value.value());
    QCOMPARE(velkaron::database::queryToString(query), rendered);
    // After execution too: the statement is still the one prepared.
    QVERIFY(query.exec());
    QCOMPARE(velkaron::database::queryToString(query), rendered);
}

VELKARON_TEST_MAIN(TestRobotDatabase)
#include "tst_robotdatabase.moc"
