#pragma once

// Private implementation of UserData; not part of the library's API.

#include "userdata.h"

class UserDataPrivate
{
public:
    virtual ~UserDataPrivate() = default;
    virtual UserDataPrivate *clone() const { return new UserDataPrivate(*this); }

    // Stores a field's value; every change makes the record non-empty.
    template<typename T> void set(T &field, const T &value)
    {
        field = value;
        empty = false;
    }

    UserData *q_ptr = nullptr;
    bool empty = true;
    QUuid primaryKey;
    FaceInfo info;
    QString name;
    QDate birthday;
    QString phone;
    QString email;
    QDateTime acquaintanceDate;
    QDateTime lastVisit;
    QVariant extraData;
    bool untouch = false;
    QPixmap photo;
    UserData::Action action = UserData::Action(0);
    bool speaking = false;

    Q_DECLARE_PUBLIC(UserData)
};
