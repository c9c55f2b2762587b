#pragma once

// Private implementation of ID; not part of the library's API.

#include "id.h"

class IDPrivate
{
public:
    virtual ~IDPrivate() = default;
    virtual IDPrivate *clone() const { return new IDPrivate(*this); }

    ID *q_ptr = nullptr;
    unsigned int id = 0;
    QUuid uuid;

    Q_DECLARE_PUBLIC(ID)
};
