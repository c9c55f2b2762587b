/*
 * Reads the "defaults" table into a private record and publishes the first record init() builds
 * through an atomic pointer. Static accessors read its fields from any thread, and a
 * default-constructed record stands in until one is published.
 */
#include "databasedefaults.h"
#include "databasedefaults_p.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

QAtomicPointer<DatabaseDefaults> DatabaseDefaults::instance;

DatabaseDefaultsPrivate::DatabaseDefaultsPrivate(const QSqlDatabase &db)
{
    // A closed connection, like a failing query, leaves every field default-constructed.
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select id, pid, pk from defaults;"))) {
        qWarning() << "DatabaseDefaultsPrivate::DatabaseDefaultsPrivate(const QSqlDatabase&)"
                   << query.lastError().databaseText();
        return;
    }
    // A later row of the same id overwrites an earlier one; unknown ids are ignored.
    while (query.next()) {
        // Column 2 is the uuid and column 1 the number. Ids 3, 4 and 5 keep both as an ID; the
        // others keep the uuid alone.
        const QUuid key = query.value(2).toUuid();
        const ID record(query.value(1).toUInt(), key);
        switch (query.value(0).toInt()) {
        case 1:
            defaultRobot = key;
            break;
        case 2:
            nonInteraction = key;
            break;
        case 3:
            defaultCase = record;
            break;
        case 4:
            defaultCategory = record;
            break;
        case 5:
            defaultAnchor = record;
            break;
        case 10:
            interaction = key;
            break;
        case 11:
            visitor = key;
            break;
        case 12:
            defaultOwner = key;
            break;
        default:
            break;
        }
    }
}

// Delegates to the protected constructor, whose d_ptr takes ownership of the new private record.
DatabaseDefaults::DatabaseDefaults(const QSqlDatabase &db)
    : DatabaseDefaults(*new DatabaseDefaultsPrivate(db))
{ }

DatabaseDefaults::DatabaseDefaults(DatabaseDefaultsPrivate &dd)
    : d_ptr(&dd)
{
    // The back-pointer lets the private record reach its owner through Q_DECLARE_PUBLIC.
    d_ptr->q_ptr = this;
}

DatabaseDefaults::~DatabaseDefaults() = default;

void DatabaseDefaults::init(const QSqlDatabase &db)
{
    auto *read = new DatabaseDefaults(db);
    // Only the first compare-and-swap from null succeeds. A record that loses is deleted after its
    // table read, and the one published first stays in place.
    if (!instance.testAndSetOrdered(nullptr, read))
        delete read;
}

DatabaseDefaults *DatabaseDefaults::getInstance()
{
    // This acquire load pairs with the ordered swap, so a reader on another thread sees the
    // record's fields fully written.
    return instance.loadAcquire();
}

const DatabaseDefaultsPrivate &DatabaseDefaults::published()
{
    // A function-local static is built once, thread-safely, and gives null uuids and default IDs
    // before init().
    static const DatabaseDefaultsPrivate startingValues;
    const DatabaseDefaults *record = getInstance();
    return record ? *record->d_func() : startingValues;
}

QUuid DatabaseDefaults::visitor()
{
    return published().visitor;
}

QUuid DatabaseDefaults::interaction()
{
    return published().interaction;
}

QUuid DatabaseDefaults::nonInteraction()
{
    return published().nonInteraction;
}

QUuid DatabaseDefaults::defaultRobot()
{
    return published().defaultRobot;
}

QUuid DatabaseDefaults::defaultOwner()
{
    return published().defaultOwner;
}

ID DatabaseDefaults::defaultAnchor()
{
    return published().defaultAnchor;
}

ID DatabaseDefaults::defaultCategory()
{
    return published().defaultCategory;
}

ID DatabaseDefaults::defaultCase()
{
    return published().defaultCase;
}
