/*
 * Serves user-database requests that arrive on one topic. For each message, handle() fetches the
 * users database from the plugin and runs every command key present through its own method, in a
 * fixed order. It then publishes one response map holding all their results. The command methods
 * share that map: each writes its result under its own key, and failures also write the one shared
 * "status" key, so the last failing command decides it. The anonymous-namespace helpers check face
 * ids and user maps before the database is asked.
 */
#include "userdatabasehandler.h"

#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "messagequeuebrocker.h"
#include "pageforms.h"
#include "pagejson.h"
#include "pagevalues.h"
#include <qtappframe/plugininterface.h>
#include <qtvelkaron/escapedforlog.h>

namespace kandril {

namespace {

const QString getKey = QStringLiteral("get_user");
const QString addKey = QStringLiteral("add_user");
const QString updateKey = QStringLiteral("upd_user");
const QString deleteKey = QStringLiteral("del_user");
const QString statusKey = QStringLiteral("status");
const QString notSuccess = QStringLiteral("DB_REQUEST_NOT_SUCCESS");
const QString idNotFound = QStringLiteral("ID_NOT_FOUND");
const QString noId = QStringLiteral("NO_ID");

// Marks the command as failed. With no status given, a status that an earlier command wrote stays.
// Example: a failed get with DB_REQUEST_NOT_SUCCESS, followed by an update for an unknown id,
// leaves status ID_NOT_FOUND.
void fail(QVariantMap *response, const QString &command, const QString &status = QString())
{
    response->insert(command, false);
    if (!status.isEmpty())
        response->insert(statusKey, status);
}

// The face id a command names; nothing, with a warning, when it names no whole number.
std::optional<qint64> faceId(const QVariant &value, const QString &command)
{
    const std::optional<qint64> id = wholeNumber(value);
    if (!id)
        qCWarning(kandril_debug).nospace().noquote()
            << "UserDatabaseHandler: " << command
            << " refused, the face id is no whole number: " << velkaron::debugFormForLog(value);
    return id;
}

bool isMap(const QVariant &value, const QString &command)
{
    // Both map and hash variants count as objects; any other type, including an invalid variant,
    // is refused.
    const int type = value.userType();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash)
        return true;
    qCWarning(kandril_debug).nospace().noquote()
        << "UserDatabaseHandler: " << command
        << " refused, the user is no object: " << velkaron::debugFormForLog(value);
    return false;
}

} // namespace

UserDatabaseHandler::UserDatabaseHandler(PluginInterface *plugin, MessageQueueBrocker *brocker)
    : m_plugin(plugin)
    , m_brocker(brocker)
{ }

UserDatabaseHandler::~UserDatabaseHandler() = default;

QString UserDatabaseHandler::topic() const
{
    return constants::DATABASE_USER_REQUEST;
}

void UserDatabaseHandler::handle(Message message)
{
    qCDebug(kandril_debug).noquote() << handlerLogLine("UserDatabaseHandler", message);
    const QVariantMap attributes = message.attributes();
    QVariantMap response;
    // Fetched anew for each message, so a database the plugin hands out later is used from the
    // next request on.
    const QSharedPointer<IUsersDatabase> users = m_plugin->databaseUsers();
    if (!users) {
        bool asked = false;
        // Example: attributes holding get_user and upd_user answer {get_user: false, upd_user:
        // false, status: DB_REQUEST_NOT_SUCCESS}. The warning below is logged once per message,
        // and only if some command was asked.
        for (const QString &command : {getKey, addKey, updateKey, deleteKey}) {
            if (attributes.contains(command)) {
                fail(&response, command, notSuccess);
                asked = true;
            }
        }
        if (asked)
            qCWarning(kandril_debug) << "UserDatabaseHandler: the robot has no users database";
    } else {
        if (attributes.contains(getKey))
            getUser(*users, attributes.value(getKey), &response);
        if (attributes.contains(addKey))
            addUser(*users, attributes.value(addKey), &response);
        if (attributes.contains(updateKey))
            updateUser(*users, attributes.value(updateKey), &response);
        if (attributes.contains(deleteKey))
            deleteUser(*users, attributes.value(deleteKey), &response);
    }
    // Published even when no command key was present; the response map is then empty.
    m_brocker->publish(
        Message(constants::DATABASE_USER_RESPONSE, {{QStringLiteral("response"), response}}));
}

void UserDatabaseHandler::getUser(
    IUsersDatabase &users, const QVariant &id, QVariantMap *response) const
{
    const std::optional<qint64> face = faceId(id, getKey);
    UserData user;
    // The database is asked only when the id is a whole number, and the lookup fills user.
    if (face && users.getUser(*face, user))
        response->insert(getKey, pagejson::toVariantMap(pageforms::user(user)));
    else
        fail(response, getKey, notSuccess);
}

void UserDatabaseHandler::addUser(
    IUsersDatabase &users, const QVariant &value, QVariantMap *response) const
{
    if (!isMap(value, addKey))
        return fail(response, addKey, notSuccess);
    const QVariantMap map = value.toMap();
    // Without an id the visitor gets face 0, as pages have always had it.
    std::optional<qint64> id = 0;
    // An id key that is present but not a whole number is refused rather than falling back to face
    // 0.
    if (map.contains(QStringLiteral("id")))
        id = faceId(map.value(QStringLiteral("id")), addKey);
    if (!id)
        return fail(response, addKey, notSuccess);

    FaceInfo face;
    face.setType(FaceInfo::GeneralBase);
    face.setId(*id);
    // Missing fields read as defaults: age 0, gender 0, an empty name and an invalid extra-data
    // variant.
    face.setAge(map.value(QStringLiteral("age")).toDouble());
    face.setGender(Gender(map.value(QStringLiteral("gender")).toInt()));
    UserData user;
    user.setInfo(face);
    user.setName(map.value(QStringLiteral("name")).toString());
    user.setExtraData(map.value(QStringLiteral("extra_data")));
    // One timestamp serves both fields, so a new user's acquaintance date and last visit are
    // equal.
    const QDateTime now = QDateTime::currentDateTime();
    user.setAcquaintanceDate(now);
    user.setLastVisit(now);
    // Each add makes a fresh primary key, so adding the same face id twice hands the database two
    // users with different keys.
    user.setPrimaryKey(QUuid::createUuid());
    const bool added = users.addUser(user);
    response->insert(addKey, added);
    if (!added)
        response->insert(statusKey, notSuccess);
}

void UserDatabaseHandler::updateUser(
    IUsersDatabase &users, const QVariant &value, QVariantMap *response) const
{
    // Every refusal before the lookup answers NO_ID, including a value that is not an object.
    if (!isMap(value, updateKey))
        return fail(response, updateKey, noId);
    const QVariantMap map = value.toMap();
    if (!map.contains(QStringLiteral("id")))
        return fail(response, updateKey, noId);
    const std::optional<qint64> id = faceId(map.value(QStringLiteral("id")), updateKey);
    if (!id)
        return fail(response, updateKey, noId);
    UserData user;
    // The stored user is loaded first, so the update works as a patch: a field absent from the map
    // keeps its stored value.
    if (!users.getUser(*id, user))
        return fail(response, updateKey, idNotFound);

    const auto type = map.constFind(QStringLiteral("type"));
    const auto age = map.constFind(QStringLiteral("age"));
    const auto gender = map.constFind(QStringLiteral("gender"));
    // The face info is copied, changed and set back only when at least one of its fields is given.
    if (type != map.constEnd() || age != map.constEnd() || gender != map.constEnd()) {
        FaceInfo face = user.info();
        // Only a known face base: the page cannot make a visitor unknown.
        if (type != map.constEnd()
            && (type->toInt() == FaceInfo::GeneralBase || type->toInt() == FaceInfo::TemporaryBase))
            face.setType(FaceInfo::Type(type->toInt()));
        if (age != map.constEnd())
            face.setAge(age->toDouble());
        if (gender != map.constEnd())
            face.setGender(Gender(gender->toInt()));
        user.setInfo(face);
    }
    if (map.contains(QStringLiteral("name")))
        user.setName(map.value(QStringLiteral("name")).toString());
    if (map.contains(QStringLiteral("extra_data")))
        user.setExtraData(map.value(QStringLiteral("extra_data")));
    const bool updated = users.updateUser(user);
    response->insert(updateKey, updated);
    if (!updated)
        response->insert(statusKey, notSuccess);
}

void UserDatabaseHandler::deleteUser(
    IUsersDatabase &users, const QVariant &id, QVariantMap *response) const
{
    // On failure only false is written, so a status that another command in the same request set
    // stays.
    const std::optional<qint64> face = faceId(id, deleteKey);
    // New visitors are added to the general base: that is where the page's visitors are.
    response->insert(deleteKey, face && users.deleteUser(*face, FaceInfo::GeneralBase));
}

} // namespace kandril
