#pragma once

#include "faceinfo.h"
#include "userdata.h"
#include "velkaron_export.h"

#include <QObject>
#include <QVector>

/*
 * The database of known visitors, keyed by face id. Operations answer false when there is no
 * such record or nothing was done.
 */
class VELKARON_EXPORT IUsersDatabase : public QObject
{
    Q_OBJECT

public:
    explicit IUsersDatabase(QObject *parent = nullptr);

    // Stores a new visitor.
    virtual bool addUser(const UserData &) = 0;
    // Removes the visitor with that face id from the given face base.
    virtual bool deleteUser(const qint64 &faceId, const FaceInfo::Type &type) = 0;
    // Fills `out` with the visitor whose face id this is.
    virtual bool getUser(const qint64 &faceId, UserData &out) = 0;
    // Writes a changed visitor back.
    virtual bool updateUser(const UserData &) = 0;

    // The rest of what a visitor database offers; nothing in the libraries calls these.
    // Fills `out` with every stored visitor.
    virtual bool getAllUsers(QVector<UserData> &out) = 0;
    // Fills `out` with the visitors whose name contains `name`, compared without letter case.
    virtual bool findUsers(const QString &name, QVector<UserData> &out) = 0;
    // Removes every visitor.
    virtual bool deleteAllUsers() = 0;
};
