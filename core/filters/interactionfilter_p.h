#pragma once

// Private implementation of the interaction filters; not part of the library's API.

#include "interactionfilter.h"

class InteractionFilterPrivate
{
public:
    virtual ~InteractionFilterPrivate() = default;

    InteractionFilter *q_ptr = nullptr;
    // The mode of the concrete filter, a value of its own Filter enumeration.
    int filter = 0;

    Q_DECLARE_PUBLIC(InteractionFilter)
};

namespace velkaron::filters {

// The observation as type T: the value itself when the variant holds a T, otherwise Qt's
// conversion to T, and a default-constructed T when there is none.
template<typename T> T observation(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<T>())
        return value.value<T>();
    QVariant converted(value);
    if (converted.convert(qMetaTypeId<T>()))
        return converted.value<T>();
    return T();
}

} // namespace velkaron::filters
