/*
 * Creates a uniquely named PostgreSQL database per test object and points Qt's default connection
 * at it. Statements that must run outside that database, create and drop, go through administer(),
 * which opens a short-lived connection to the maintenance database on each call. create() checks
 * the environment, the driver and the schema file, creates the database, opens the default
 * connection and loads the schema. Each failure goes through fail() into errorString(), and the
 * destructor closes the default connection and drops the database.
 */
#include "testdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace velkaron::test {

namespace {

const char adminConnection[] = "velkaron_test_admin";

bool serverConfigured(QString *error)
{
    // PGUSER and PGPASSWORD may be empty; only the host and port are required.
    if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("PGPORT")) {
        *error = QStringLiteral("no PostgreSQL server configured: PGHOST and PGPORT are not set "
                                "(run the test through scripts/with-services.sh)");
        return false;
    }
    return true;
}

void configure(QSqlDatabase &db, const QString &database)
{
    db.setHostName(qEnvironmentVariable("PGHOST"));
    // A PGPORT that is not a number becomes 0.
    db.setPort(qEnvironmentVariable("PGPORT").toInt());
    db.setUserName(qEnvironmentVariable("PGUSER"));
    db.setPassword(qEnvironmentVariable("PGPASSWORD"));
    db.setDatabaseName(database);
}

// Runs a statement on the server's maintenance database, outside any test database.
bool administer(const QString &statement, QString *error)
{
    bool done = false;
    {
        // The handle lives in this block so that it is gone before removeDatabase(), which Qt
        // needs in order to remove a connection that is not still in use.
        QSqlDatabase admin
            = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(adminConnection));
        configure(admin, qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
        if (!admin.open()) {
            *error
                = QStringLiteral("cannot connect to PostgreSQL: %1").arg(admin.lastError().text());
        } else {
            QSqlQuery query(admin);
            done = query.exec(statement);
            if (!done)
                *error = QStringLiteral("%1: %2").arg(statement, query.lastError().text());
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(adminConnection));
    return done;
}

} // namespace

TestDatabase::~TestDatabase()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db
            = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        // Closes the default connection only when it is this test's; the name check skips one that
        // was reopened on another database.
        if (db.isValid() && db.databaseName() == m_name)
            db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QString ignored;
    // "with (force)" ends sessions still connected to the database, such as a child's. Errors are
    // dropped because a destructor cannot report them.
    administer(QStringLiteral("drop database if exists %1 with (force)").arg(m_name), &ignored);
}

bool TestDatabase::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool TestDatabase::create()
{
    QString error;
    if (!serverConfigured(&error))
        return fail(error);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return fail(QStringLiteral("Qt's PostgreSQL driver QPSQL is not installed"));

    QFile schema(
        qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR") + QStringLiteral("/db/schema.sql"));
    // These checks come before the database is created, so a failure up to here leaves nothing to
    // drop.
    if (!schema.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(schema.fileName()));

    // Only letters, digits and "_": the name goes into statements as it is.
    const QString name = QStringLiteral("velkaron_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (!administer(QStringLiteral("create database %1").arg(name), &error))
        return fail(error);
    // Set before the later steps so that the destructor drops the database even when connecting or
    // loading the schema fails.
    m_name = name;
    if (!configureDefaultConnection(m_name, &error))
        return fail(error);
    return execute(QString::fromUtf8(schema.readAll()));
}

bool TestDatabase::execute(const QString &statements)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(statements))
        return fail(QStringLiteral("%1: %2").arg(statements, query.lastError().text()));
    return true;
}

QProcessEnvironment TestDatabase::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGDATABASE"), m_name);
    return environment;
}

bool TestDatabase::configureDefaultConnection(const QString &database, QString *error)
{
    QString reason;
    if (!serverConfigured(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    configure(db, database.isEmpty() ? qEnvironmentVariable("PGDATABASE") : database);
    if (db.open())
        return true;
    if (error)
        *error
            = QStringLiteral("cannot open the default connection: %1").arg(db.lastError().text());
    return false;
}

} // namespace velkaron::test
