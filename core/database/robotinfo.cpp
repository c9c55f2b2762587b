/*
 * Reads this robot's row into a private record once and publishes it through an atomic pointer.
 * The static accessors read the published record's fields, or a default-built record while none is
 * published. init() builds a record and then tries to install it with a compare-and-set, so the
 * first record published stays for good and any later one is deleted.
 */
#include "robotinfo.h"
#include "robotinfo_p.h"
#include "velkaronhelpers.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

QAtomicPointer<RobotInfo> RobotInfo::instance;

RobotInfoPrivate::RobotInfoPrivate(const QSqlDatabase &db, const QString &robotId)
{
    // Every early return leaves the fields at their default values.
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select * from robot where robotid=:id"));
    query.bindValue(QStringLiteral(":id"), robotId);
    if (!query.exec()) {
        qWarning() << "RobotInfoPrivate::RobotInfoPrivate(const QSqlDatabase&, const QString&)"
                   << query.lastError().databaseText();
        return;
    }
    if (!query.next())
        return;
    const QSqlRecord row = query.record();
    uuidRobot = row.value(QStringLiteral("primarykey")).toUuid();
    uuidOwner = row.value(QStringLiteral("owner")).toUuid();
    name = row.value(QStringLiteral("name")).toString();
    dateOfCreation = row.value(QStringLiteral("createtime")).toDateTime();
    active = row.value(QStringLiteral("activity")).toBool();
}

RobotInfo::RobotInfo(const QSqlDatabase &db, const QString &robotId)
    : RobotInfo(*new RobotInfoPrivate(db, robotId))
{ }

RobotInfo::RobotInfo(RobotInfoPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

RobotInfo::~RobotInfo() = default;

void RobotInfo::init(const QSqlDatabase &db)
{
    // The robot is known by its computer's host name.
    auto *read = new RobotInfo(db, velkaron::exec(QStringLiteral("uname -n")));
    // The compare-and-set succeeds only while the pointer is null. A record that loses was never
    // visible to readers, so deleting it affects no accessor.
    if (!instance.testAndSetOrdered(nullptr, read))
        delete read;
}

RobotInfo *RobotInfo::getInstance()
{
    return instance.loadAcquire();
}

const RobotInfoPrivate &RobotInfo::published()
{
    // The function-local static is built once, on the first call that reaches it, and is then
    // shared by every caller.
    static const RobotInfoPrivate startingValues;
    const RobotInfo *record = getInstance();
    return record ? *record->d_func() : startingValues;
}

QUuid RobotInfo::uuidRobot()
{
    return published().uuidRobot;
}

QUuid RobotInfo::uuidOwner()
{
    return published().uuidOwner;
}

QString RobotInfo::name()
{
    return published().name;
}

Gender RobotInfo::gender()
{
    return published().gender;
}

QDateTime RobotInfo::dateOfCreation()
{
    return published().dateOfCreation;
}

bool RobotInfo::active()
{
    return published().active;
}

double RobotInfo::age()
{
    const QDateTime created = dateOfCreation();
    // A creation 730 calendar days ago gives 730 / 365.25 ≈ 1.9986; an invalid time gives 0 days
    // and so an age of 0.
    const qint64 days = created.isValid() ? created.date().daysTo(QDate::currentDate()) : 0;
    return double(days) / 365.25;
}
