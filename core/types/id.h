#pragma once

#include "velkaron_export.h"

#include <QDebug>
#include <QUuid>

#include <memory>

class IDPrivate;

/*
 * Identity of a record of the robot database or the answer base: a number and a uuid,
 * either of which may be missing.
 *
 * Equality is deliberately one-sided: the right operand decides what is compared. When its
 * uuid is null only the numbers are compared, otherwise only the uuids. Stored answer-base
 * content relies on this, so there is no qHash and nothing may assume symmetry.
 */
class VELKARON_EXPORT ID
{
public:
    ID(const unsigned int &id = 0, const QUuid &uuid = QUuid());
    ID(const ID &other);
    ID &operator=(const ID &other);
    ~ID();

    unsigned int id() const;
    void setId(const unsigned int &id);

    QUuid uuid() const;
    void setUuid(const QUuid &uuid);

    // True for exactly the empty identity: number 0 and null uuid.
    bool isNull() const;

    bool operator==(const ID &other) const;
    bool operator!=(const ID &other) const;

protected:
    explicit ID(IDPrivate &dd);

    std::unique_ptr<IDPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(ID)
};

// "5 {uuid}"; switches the stream to unquoted output for the rest of the statement.
VELKARON_EXPORT QDebug operator<<(QDebug debug, const ID &id);

Q_DECLARE_METATYPE(ID)
