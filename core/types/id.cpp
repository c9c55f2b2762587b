/*
 * ID stores a number and a uuid in a privately owned IDPrivate that every copy clones. Equality
 * and the null test read those two fields, and the debug operator prints them through the public
 * getters.
 */
#include "id.h"
#include "id_p.h"

ID::ID(const unsigned int &id, const QUuid &uuid)
    : ID(*new IDPrivate)
{
    Q_D(ID);
    d->id = id;
    d->uuid = uuid;
}

ID::ID(IDPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

ID::ID(const ID &other)
    : ID(*other.d_func()->clone())
{
}

ID &ID::operator=(const ID &other)
{
    if (this != &other) {
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

ID::~ID() = default;

unsigned int ID::id() const
{
    return d_func()->id;
}

void ID::setId(const unsigned int &id)
{
    d_func()->id = id;
}

QUuid ID::uuid() const
{
    return d_func()->uuid;
}

void ID::setUuid(const QUuid &uuid)
{
    d_func()->uuid = uuid;
}

bool ID::isNull() const
{
    Q_D(const ID);
    return d->id == 0 && d->uuid.isNull();
}

bool ID::operator==(const ID &other) const
{
    Q_D(const ID);
    // Example: for a = (5, U) and b = (5, null uuid), a == b compares the numbers and is true. b
    // == a compares U with the null uuid and is false.
    if (other.uuid().isNull())
        return d->id == other.id();
    return d->uuid == other.uuid();
}

bool ID::operator!=(const ID &other) const
{
    return !(*this == other);
}

QDebug operator<<(QDebug debug, const ID &id)
{
    // Spacing is switched off so the number and uuid are joined by exactly one blank. After it is
    // restored, maybeSpace adds a separator only if the caller had spacing on.
    const bool spaces = debug.autoInsertSpaces();
    debug.noquote().nospace() << id.id() << ' ' << id.uuid().toString();
    debug.setAutoInsertSpaces(spaces);
    return debug.maybeSpace();
}
