#pragma once

#include "id.h"
#include "velkaron_export.h"

#include <QAtomicPointer>
#include <QUuid>

#include <memory>

class DatabaseDefaultsPrivate;
class QSqlDatabase;

/*
 * The default records named by the robot database's table "defaults", read once at start.
 * The host calls init() with its open connection; from then on any library reads the
 * records through the static accessors, from any thread. Before init() they give a null
 * uuid or an identity with number 0 and a null uuid.
 */
class VELKARON_EXPORT DatabaseDefaults
{
public:
    // Reads the table; a closed connection or a failing statement leaves starting values.
    explicit DatabaseDefaults(const QSqlDatabase &db);
    virtual ~DatabaseDefaults();

    // Reads the table and publishes the record. A later call reads again but keeps the
    // record published first, even one read from a closed connection.
    static void init(const QSqlDatabase &db);
    static DatabaseDefaults *getInstance();

    static QUuid visitor();
    static QUuid interaction();
    static QUuid nonInteraction();
    static QUuid defaultRobot();
    static QUuid defaultOwner();
    static ID defaultAnchor();
    static ID defaultCategory();
    static ID defaultCase();

protected:
    explicit DatabaseDefaults(DatabaseDefaultsPrivate &dd);

    std::unique_ptr<DatabaseDefaultsPrivate> d_ptr;

private:
    Q_DISABLE_COPY(DatabaseDefaults)
    Q_DECLARE_PRIVATE(DatabaseDefaults)

    // The published record's fields, or the starting values before init().
    static const DatabaseDefaultsPrivate &published();

    static QAtomicPointer<DatabaseDefaults> instance;
};
