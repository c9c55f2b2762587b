/*
 * Keeps visitors in a QMap keyed by user.info().id(), so lists come out in ascending face id
 * order. Every operation records its call and arguments before checking the failing flag, so
 * failed calls appear in the record too. A failed lookup or list leaves the caller's output
 * untouched.
 */
#include "standinusersdatabase.h"

StandinUsersDatabase::StandinUsersDatabase(QObject *parent)
    : IUsersDatabase(parent)
{ }

bool StandinUsersDatabase::addUser(const UserData &user)
{
    m_calls.record(QStringLiteral("addUser"), {QVariant::fromValue(user)});
    const qint64 faceId = user.info().id();
    // A duplicate face id keeps the stored visitor unchanged.
    if (m_failing || m_users.contains(faceId))
        return false;
    m_users.insert(faceId, user);
    return true;
}

bool StandinUsersDatabase::deleteUser(const qint64 &faceId, const FaceInfo::Type &type)
{
    m_calls.record(QStringLiteral("deleteUser"), {faceId, int(type)});
    const auto found = m_users.constFind(faceId);
    // The lookup is by face id alone; a matching id whose face record has another type answers
    // false and the visitor stays.
    if (m_failing || found == m_users.constEnd() || found->info().type() != type)
        return false;
    m_users.remove(faceId);
    return true;
}

bool StandinUsersDatabase::getUser(const qint64 &faceId, UserData &out)
{
    m_calls.record(QStringLiteral("getUser"), {faceId});
    const auto found = m_users.constFind(faceId);
    if (m_failing || found == m_users.constEnd())
        return false;
    // Copied out only on success; on failure out keeps what the caller had.
    out = *found;
    return true;
}

bool StandinUsersDatabase::updateUser(const UserData &user)
{
    m_calls.record(QStringLiteral("updateUser"), {QVariant::fromValue(user)});
    const qint64 faceId = user.info().id();
    if (m_failing || !m_users.contains(faceId))
        return false;
    // Replaces the whole stored record under the same key.
    m_users.insert(faceId, user);
    return true;
}

bool StandinUsersDatabase::getAllUsers(QVector<UserData> &out)
{
    m_calls.record(QStringLiteral("getAllUsers"));
    if (m_failing)
        return false;
    out = m_users.values().toVector();
    return true;
}

bool StandinUsersDatabase::findUsers(const QString &name, QVector<UserData> &out)
{
    m_calls.record(QStringLiteral("findUsers"), {name});
    if (m_failing)
        return false;
    // Cleared only after the failing check. An empty name matches every visitor, since
    // QString::contains of an empty string is true.
    out.clear();
    for (const UserData &user : qAsConst(m_users)) {
        if (user.name().contains(name, Qt::CaseInsensitive))
            out.append(user);
    }
    return true;
}

bool StandinUsersDatabase::deleteAllUsers()
{
    m_calls.record(QStringLiteral("deleteAllUsers"));
    if (m_failing)
        return false;
    m_users.clear();
    return true;
}

void StandinUsersDatabase::setFailing(bool failing)
{
    m_failing = failing;
}

QMap<qint64, UserData> StandinUsersDatabase::users() const
{
    return m_users;
}
