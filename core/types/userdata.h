#pragma once

#include "faceinfo.h"
#include "velkaron_export.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QPixmap>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>

class UserDataPrivate;

/*
 * One known visitor of the robot's visitor database.
 *
 * A new record is empty; every setter clears the empty flag. The photo is a QPixmap, so a
 * record can only be made once the application object exists.
 */
class VELKARON_EXPORT UserData
{
public:
    // No values are named; the system only ever uses 0.
    enum Action : qint32 {};

    UserData();
    UserData(const UserData &other);
    UserData &operator=(const UserData &other);
    ~UserData();

    bool isEmpty() const;

    // The visitor's key in the visitor database.
    QUuid primaryKey() const;
    void setPrimaryKey(const QUuid &primaryKey);

    // The stored face keeps the empty flag of the face it was copied from.
    FaceInfo info() const;
    void setInfo(const FaceInfo &info);
    // Copies the pointed-to face; a null pointer leaves the record unchanged.
    void setInfo(const FaceInfoPtr &info);

    // Always upper case: setName converts.
    QString name() const;
    void setName(const QString &name);

    QDate birthday() const;
    void setBirthday(const QDate &birthday);

    QString phone() const;
    void setPhone(const QString &phone);

    QString email() const;
    void setEmail(const QString &email);

    // When the robot first met the person.
    QDateTime acquaintanceDate() const;
    void setAcquaintanceDate(const QDateTime &acquaintanceDate);

    QDateTime lastVisit() const;
    void setLastVisit(const QDateTime &lastVisit);

    QVariant extraData() const;
    void setExtraData(const QVariant &extraData);

    bool untouch() const;
    void setUntouch(const bool &untouch);

    QPixmap photo() const;
    void setPhoto(const QPixmap &photo);

    UserData::Action action() const;
    void setAction(const UserData::Action &action);

    // True while the person is being spoken to.
    bool speaking() const;
    void setSpeaking(const bool &speaking);

    // Resets the face, the name and both dates and marks the record empty; every other field
    // keeps its value.
    void clear();

    /*
     * The JSON form in which visitors travel to and from web pages: "id" (the face id),
     * "age", "gender", "name", "meet_date" and "last_visit" ("yyyy-MM-dd hh:mm:ss", empty
     * when unset), "untouch", "action" and "extra_data" (the extra data's text form).
     */
    QJsonObject toJson() const;

    /*
     * Fills the record from the JSON form without clearing it first: the face (a general-base
     * face with id, age and gender), the name, both dates and "untouch"; speaking becomes
     * false. "action" and "extra_data" are not read. The photo is the first file, in name
     * order, of the folder "<faces>/train/<meet date as yyyy-MM-dd>/<face id>"; without such
     * a file the photo is left as it was.
     */
    void load(const QJsonObject &json);

protected:
    explicit UserData(UserDataPrivate &dd);

    std::unique_ptr<UserDataPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(UserData)
};

VELKARON_EXPORT QDebug operator<<(QDebug debug, const UserData &user);

Q_DECLARE_METATYPE(UserData)
