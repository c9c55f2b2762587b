#pragma once

// A fresh robot database for one test program, on the PostgreSQL server named by PGHOST,
// PGPORT, PGUSER, PGPASSWORD (scripts/with-services.sh starts one and sets them):
//
//     TestDatabase m_database;                      // member of the test object
//     void initTestCase() { QVERIFY2(m_database.create(), qPrintable(m_database.errorString())); }
//     ... QVERIFY(m_database.execute("insert into robot ..."));
//
// create() makes a database with a unique name, loads db/schema.sql into it and configures
// Qt's default connection to it as the host does (QPSQL, host, port, user, password,
// database) and opens it. The destructor closes the default connection and drops the
// database, with any connection still open to it.
//
// Child processes reach the same database through environment(): configureDefaultConnection()
// in the child then sets up its default connection the same way.

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>

namespace velkaron::test {

class TestDatabase
{
public:
    TestDatabase() = default;
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // False, with errorString() telling why, when no server is configured or a step fails.
    bool create();
    QString errorString() const { return m_error; }
    QString name() const { return m_name; }

    // Runs one or more statements (separated by ";") on the default connection.
    bool execute(const QString &statements);

    // The system environment with PGDATABASE naming this database.
    QProcessEnvironment environment() const;

    // Configures and opens Qt's default connection from PGHOST, PGPORT, PGUSER, PGPASSWORD
    // and the given database (PGDATABASE when empty). False with a reason when it fails.
    static bool configureDefaultConnection(
        const QString &database = QString(), QString *error = nullptr);

private:
    bool fail(const QString &error);

    QString m_name;
    QString m_error;
};

} // namespace velkaron::test
