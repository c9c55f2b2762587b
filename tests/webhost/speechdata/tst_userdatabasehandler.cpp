/*
 * Drives the page's users-database requests through a UserDatabaseHandler on a recording broker,
 * and for each case checks three things: the one reply's "response" object, the operations the
 * in-memory StandinUsersDatabase was asked for, and the visitors it holds afterwards. Robot builds
 * the fixture in a fixed order: it installs the database if asked, initialises the plugin,
 * registers the handler, then seeds two visitors and clears the call log. Requests are written as
 * JSON and parsed back into a Message, so ids reach the handler as doubles or text, as the page
 * would send them. The refusal cases also capture the "kandril" log to count warnings.
 */
#include "applicationmanager.h"
#include "formchecks.h"
#include "kandrilconstants.h"
#include "messagecapture.h"
#include "plugininterface.h"
#include "recordingbroker.h"
#include "standinusersdatabase.h"
#include "userdatabasehandler.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::json;
using velkaron::test::MessageCapture;
using velkaron::test::RecordingBroker;

namespace {

// Builds a stored visitor with fixed dates and "vip" extra data so the full reply form in annaForm
// can be compared field by field; only face id, kind, name, age and gender vary.
UserData visitor(qint64 faceId, FaceInfo::Type type, const QString &name, double age, Gender gender)
{
    FaceInfo face;
    face.setType(type);
    face.setId(faceId);
    face.setAge(age);
    face.setGender(gender);
    UserData user;
    user.setInfo(face);
    user.setName(name);
    user.setAcquaintanceDate(QDateTime(QDate(2024, 3, 8), QTime(11, 30)));
    user.setLastVisit(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    user.setExtraData(QStringLiteral("vip"));
    return user;
}

// The page sends JSON: numbers as doubles, objects as maps.
QVariantMap request(const char *text)
{
    QJsonObject object = json(text);
    object.insert(QStringLiteral("type"), constants::DATABASE_USER_REQUEST);
    return Message::fromJson(object).attributes();
}

// The robot on the host's side: a users database the plugin hands out, or none.
struct Robot
{
    explicit Robot(bool withDatabase = true)
    {
        if (withDatabase)
            manager->installUsersDatabase(users);
        plugin.init(QStringLiteral("sample"), manager);
        // The handler is created after plugin.init, so the plugin it is given already carries the
        // manager.
        broker.add(new kandril::UserDatabaseHandler(&plugin, broker.get()));
        // Anna is in the general base and Boris in the temporary one; seeded shows them read back
        // with upper-cased names, GeneralBase as type 2 and TemporaryBase as type 3.
        users->addUser(visitor(42, FaceInfo::GeneralBase, "Anna", 34, Gender::Female));
        users->addUser(visitor(7, FaceInfo::TemporaryBase, "Boris", 51, Gender::Male));
        // Clearing the log here keeps the two seeding addUser calls out of every expected
        // operation list.
        users->calls().clear();
    }

    // What the page gets: the one reply's "response".
    QJsonObject send(const char *text)
    {
        broker.request(constants::DATABASE_USER_REQUEST, request(text));
        const QList<Message> replies = broker.published();
        // Any count other than one yields an object no expected response can match, and the failed
        // comparison shows the count.
        if (replies.size() != 1)
            return {{"replies", replies.size()}};
        // Replies are dropped after a good read, so the next send sees only its own reply.
        broker.clear();
        return replies.first().toJson().value("response").toObject();
    }

    // The stored visitors, one a line by face id.
    QStringList stored() const
    {
        QStringList lines;
        // QMap iterates by ascending face id, which fixes the line order: 7 before 42, and in
        // newVisitors 0, 7, 42, 1001.
        const QMap<qint64, UserData> all = users->users();
        for (auto user = all.constBegin(); user != all.constEnd(); ++user) {
            const FaceInfo face = user->info();
            // Extra data is printed with toString(), so a map value prints as empty; newVisitors
            // checks that case through the map itself.
            lines << QStringLiteral("%1 %2 type %3 age %4 gender %5 extra %6")
                         .arg(user.key())
                         .arg(user->name())
                         .arg(int(face.type()))
                         .arg(face.age())
                         .arg(int(face.gender()))
                         .arg(user->extraData().toString());
        }
        return lines;
    }

    QSharedPointer<StandinUsersDatabase> users = QSharedPointer<StandinUsersDatabase>::create();
    QSharedPointer<ApplicationManager> manager = QSharedPointer<ApplicationManager>::create();
    PluginInterface plugin;
    RecordingBroker broker {{constants::DATABASE_USER_RESPONSE}};
};

// Expected stored() lines right after seeding, in face-id order; rows that change Anna keep only
// Boris's line at index 0.
const QStringList seeded {
    "7 BORIS type 3 age 51 gender 1 extra vip", "42 ANNA type 2 age 34 gender 2 extra vip"};

// Anna's full reply form: dates as "yyyy-MM-dd hh:mm:ss" text and the name as stored, upper-cased.
const char annaForm[] = R"({"id": 42, "age": 34, "gender": 2, "name": "ANNA",
    "meet_date": "2024-03-08 11:30:00", "last_visit": "2024-05-01 09:00:00", "untouch": false,
    "action": 0, "extra_data": "vip"})";

} // namespace

/*
 * The page's visitor requests on a users database kept in memory: each command's answer in
 * the one reply, what was stored, the ids and users refused before the database is asked,
 * and a robot without a users database.
 */
class tst_UserDatabaseHandler : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void newVisitors();
    void refusals_data();
    void refusals();
    void withoutDatabase();
};

void tst_UserDatabaseHandler::commands_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("response");
    // What the database was asked, in order.
    QTest::addColumn<QStringList>("asked");
    // Expected stored() lines after the request.
    QTest::addColumn<QStringList>("visitors");

    // Each command gets its own key in the one response; the get runs before the delete, so Anna
    // is reported whole and then removed.
    QTest::newRow("get and delete the same visitor in one reply")
        << QByteArray(R"({"get_user": 42, "del_user": 42})")
        << (QByteArray(R"({"get_user": )") + annaForm + R"(, "del_user": true})")
        << QStringList({"getUser", "deleteUser"}) << QStringList({seeded.at(0)});
    // An id given as numeric text is accepted like a number, unlike the padded " 42" refused in
    // refusals.
    QTest::newRow("get by numeric text")
        << QByteArray(R"({"get_user": "42"})") << (QByteArray(R"({"get_user": )") + annaForm + "}")
        << QStringList({"getUser"}) << seeded;
    QTest::newRow("get of an unknown face")
        << QByteArray(R"({"get_user": 99})")
        << QByteArray(R"({"get_user": false, "status": "DB_REQUEST_NOT_SUCCESS"})")
        << QStringList({"getUser"}) << seeded;
    // An update first reads the stored visitor, then writes it back with only the given fields
    // changed; the new name is stored upper-cased.
    QTest::newRow("update of the name only keeps the face")
        << QByteArray(R"({"upd_user": {"id": 42, "name": "anna maria"}})")
        << QByteArray(R"({"upd_user": true})") << QStringList({"getUser", "updateUser"})
        << QStringList({seeded.at(0), "42 ANNA MARIA type 2 age 34 gender 2 extra vip"});
    // A "type" of 1 leaves Anna's type 2 as it was, yet the update still succeeds and is written.
    QTest::newRow("update to an unknown kind of face changes no face")
        << QByteArray(R"({"upd_user": {"id": 42, "type": 1}})")
        << QByteArray(R"({"upd_user": true})") << QStringList({"getUser", "updateUser"}) << seeded;
    // Age keeps its fraction, type and gender change, and the string extra data replaces "vip";
    // "untouch" shows nowhere in the stored line.
    QTest::newRow("update of face, age, gender and extra data")
        << QByteArray(R"({"upd_user": {"id": "42", "type": 3, "age": 35.5, "gender": 1,
                          "extra_data": "staff", "untouch": true}})")
        << QByteArray(R"({"upd_user": true})") << QStringList({"getUser", "updateUser"})
        << QStringList({seeded.at(0), "42 ANNA type 3 age 35.5 gender 1 extra staff"});
    // Without an id the handler answers NO_ID before it asks the database anything.
    QTest::newRow("update without id")
        << QByteArray(R"({"upd_user": {"name": "x"}})")
        << QByteArray(R"({"upd_user": false, "status": "NO_ID"})") << QStringList() << seeded;
    // The preliminary getUser finds nothing, so updateUser is never asked and the status is
    // ID_NOT_FOUND.
    QTest::newRow("update of an unknown face")
        << QByteArray(R"({"upd_user": {"id": 99, "name": "x"}})")
        << QByteArray(R"({"upd_user": false, "status": "ID_NOT_FOUND"})")
        << QStringList({"getUser"}) << seeded;
    // The duplicate is refused by the database itself: addUser is asked and fails.
    QTest::newRow("add of a face stored already")
        << QByteArray(R"({"add_user": {"id": 42, "name": "other"}})")
        << QByteArray(R"({"add_user": false, "status": "DB_REQUEST_NOT_SUCCESS"})")
        << QStringList({"addUser"}) << seeded;
    // A failed delete answers false but, unlike get, update and add, sets no status.
    QTest::newRow("delete of an unknown face sets no status")
        << QByteArray(R"({"del_user": 99})") << QByteArray(R"({"del_user": false})")
        << QStringList({"deleteUser"}) << seeded;
    // Boris is in the temporary base: the database is asked and refuses, so the handler answers
    // false.
    QTest::newRow("delete only from the general base")
        << QByteArray(R"({"del_user": 7})") << QByteArray(R"({"del_user": false})")
        << QStringList({"deleteUser"}) << seeded;
    // Commands run as get, update, delete whatever the key order (a QVariantMap would sort them
    // del, get, upd); get sets DB_REQUEST_NOT_SUCCESS, update overwrites it with ID_NOT_FOUND, and
    // the statusless delete leaves that last one.
    QTest::newRow("the last failure's status wins")
        << QByteArray(R"({"get_user": 99, "upd_user": {"id": 98}, "del_user": 97})")
        << QByteArray(R"({"get_user": false, "upd_user": false, "del_user": false,
                          "status": "ID_NOT_FOUND"})")
        << QStringList({"getUser", "getUser", "deleteUser"}) << seeded;
    // Unknown keys give an empty response and no database call.
    QTest::newRow("no command") << QByteArray(R"({"user": 42})") << QByteArray("{}")
                                << QStringList() << seeded;
}

void tst_UserDatabaseHandler::commands()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, response);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, visitors);
    // A fresh robot for each row, so no row sees another's changes.
    Robot robot;
    QCOMPARE(robot.send(request.constData()), json(response.constData()));
    QCOMPARE(robot.users->calls().operations(), asked);
    QCOMPARE(robot.stored(), visitors);
}

void tst_UserDatabaseHandler::newVisitors()
{
    Robot robot;
    // A second of slack allows for the precision of the stored acquaintance date.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Without an id the visitor gets face 0.
    QCOMPARE(robot.send(R"({"add_user": {"name": "carl", "age": 20, "gender": 1, "type": 3}})"),
        json(R"({"add_user": true})"));
    QCOMPARE(robot.send(R"({"add_user": {"id": 1001, "name": "dora", "extra_data": {"a": 1}}})"),
        json(R"({"add_user": true})"));
    const QStringList stored = robot.stored();
    QCOMPARE(stored.size(), 4);
    // Carl asked for type 3 but is stored as type 2, the general base; his name is upper-cased,
    // age and gender kept, and he has no extra data.
    QCOMPARE(stored.at(0), QStringLiteral("0 CARL type 2 age 20 gender 1 extra "));
    // Dora gave no age or gender and reads back 0 for both; her extra data is a map, which the
    // line prints as empty.
    QCOMPARE(stored.at(3), QStringLiteral("1001 DORA type 2 age 0 gender 0 extra "));

    const UserData carl = robot.users->users().value(0);
    // Each added visitor gets its own non-null primary key.
    QVERIFY(!carl.primaryKey().isNull());
    QVERIFY(carl.primaryKey() != robot.users->users().value(1001).primaryKey());
    QVERIFY(carl.acquaintanceDate() >= before);
    // A new visitor's last visit equals its acquaintance date.
    QCOMPARE(carl.lastVisit(), carl.acquaintanceDate());
    QVERIFY(!carl.extraData().isValid());
    // The JSON object arrives as a map whose number is a double, like every number from the page.
    QCOMPARE(robot.users->users().value(1001).extraData().toMap().value("a").toDouble(), 1.0);
}

void tst_UserDatabaseHandler::refusals_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("response");

    // Ids that are neither a whole number nor plain numeric text, including 1.5 and text with a
    // leading space; each is tried with all four commands.
    for (const char *id : {R"("abc")", "true", "null", "1.5", R"("")", "{}", "[42]", R"(" 42")"}) {
        QTest::addRow("get of %s", id)
            << (QByteArray(R"({"get_user": )") + id + "}")
            << QByteArray(R"({"get_user": false, "status": "DB_REQUEST_NOT_SUCCESS"})");
        // A bad delete id, like any failed delete, answers false with no status.
        QTest::addRow("delete of %s", id)
            << (QByteArray(R"({"del_user": )") + id + "}") << QByteArray(R"({"del_user": false})");
        // Update and add read the id from the user object, so the same ids are placed inside it.
        QTest::addRow("update of %s", id)
            << (QByteArray(R"({"upd_user": {"id": )") + id + R"(, "name": "nobody"}})")
            << QByteArray(R"({"upd_user": false, "status": "NO_ID"})");
        QTest::addRow("add of %s", id)
            << (QByteArray(R"({"add_user": {"id": )") + id + R"(, "name": "nobody"}})")
            << QByteArray(R"({"add_user": false, "status": "DB_REQUEST_NOT_SUCCESS"})");
    }
    // User bodies that are not objects: update answers NO_ID, add DB_REQUEST_NOT_SUCCESS.
    for (const char *user : {"42", R"("anna")", "[42]", "null"}) {
        QTest::addRow("update with the user %s", user)
            << (QByteArray(R"({"upd_user": )") + user + "}")
            << QByteArray(R"({"upd_user": false, "status": "NO_ID"})");
        QTest::addRow("add with the user %s", user)
            << (QByteArray(R"({"add_user": )") + user + "}")
            << QByteArray(R"({"add_user": false, "status": "DB_REQUEST_NOT_SUCCESS"})");
    }
}

void tst_UserDatabaseHandler::refusals()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, response);
    Robot robot;
    // Captured after the robot is built, so only this request's warnings are counted.
    MessageCapture log("kandril");
    QCOMPARE(robot.send(request.constData()), json(response.constData()));
    // No database call at all: the handler refuses each bad input itself, with exactly one
    // warning.
    QVERIFY(robot.users->calls().all().isEmpty());
    QCOMPARE(robot.stored(), seeded);
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).startsWith("UserDatabaseHandler: "), qPrintable(warnings.at(0)));
}

void tst_UserDatabaseHandler::withoutDatabase()
{
    Robot robot(false);
    MessageCapture log("kandril");
    // Every command fails and one shared status is set; the missing database is reported once for
    // the whole request, not once per command.
    QCOMPARE(robot.send(R"({"get_user": 42, "add_user": {"name": "x"}, "upd_user": {"id": 42},
                           "del_user": 42})"),
        json(R"({"get_user": false, "add_user": false, "upd_user": false, "del_user": false,
                 "status": "DB_REQUEST_NOT_SUCCESS"})"));
    QCOMPARE(log.warnings(), QStringList({"UserDatabaseHandler: the robot has no users database"}));
    // A request with no command needs no database, so it answers empty and adds no second warning.
    QCOMPARE(robot.send(R"({"other": 1})"), QJsonObject());
    QCOMPARE(log.warnings().size(), 1);
}

QTEST_MAIN(tst_UserDatabaseHandler)
#include "tst_userdatabasehandler.moc"
