#pragma once

#include "iusersdatabase.h"
#include "standincalls.h"

#include <QMap>

/*
 * A visitor database kept in memory, keyed by the face id of each visitor's face record, for
 * tests and the stand-in host. Adding a face id that is stored already, and updating or
 * deleting one that is not, answer false; so does every operation while the database is
 * told to fail.
 */
class StandinUsersDatabase : public IUsersDatabase
{
    Q_OBJECT

public:
    explicit StandinUsersDatabase(QObject *parent = nullptr);

    bool addUser(const UserData &user) override;
    // Removes the visitor only when its face record has that type.
    bool deleteUser(const qint64 &faceId, const FaceInfo::Type &type) override;
    bool getUser(const qint64 &faceId, UserData &out) override;
    bool updateUser(const UserData &user) override;
    bool getAllUsers(QVector<UserData> &out) override;
    bool findUsers(const QString &name, QVector<UserData> &out) override;
    bool deleteAllUsers() override;

    void setFailing(bool failing);
    // The stored visitors by face id, for a test to look at.
    QMap<qint64, UserData> users() const;

    StandinCalls &calls() const { return m_calls; }

private:
    mutable StandinCalls m_calls;
    QMap<qint64, UserData> m_users;
    bool m_failing = false;
};
