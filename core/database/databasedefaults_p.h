#pragma once

// Private implementation of DatabaseDefaults; not part of the library's API.

#include "databasedefaults.h"

class DatabaseDefaultsPrivate
{
public:
    DatabaseDefaultsPrivate() = default;
    // Reads "select id, pid, pk from defaults;" from an open connection.
    explicit DatabaseDefaultsPrivate(const QSqlDatabase &db);
    virtual ~DatabaseDefaultsPrivate() = default;

    QUuid interaction;
    QUuid nonInteraction;
    QUuid visitor;
    QUuid defaultRobot;
    QUuid defaultOwner;
    ID defaultAnchor;
    ID defaultCategory;
    ID defaultCase;
    DatabaseDefaults *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(DatabaseDefaults)
};
