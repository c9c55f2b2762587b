#pragma once

// Private implementation of Replica; not part of the library's API.

#include "replica.h"

class ReplicaPrivate
{
public:
    virtual ~ReplicaPrivate() = default;
    virtual ReplicaPrivate *clone() const { return new ReplicaPrivate(*this); }

    Replica *q_ptr = nullptr;
    ID id;
    ID category;
    ID anchor;
    QString text;
    QString screenText;
    QUrl url;
    QList<Action> actions;
    Animation animation = Animation::NoAnimation;
    Replica::Type type = Replica::DefaultType;

    Q_DECLARE_PUBLIC(Replica)
};
