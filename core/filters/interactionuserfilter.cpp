/*
 * A user-event filter whose verdict depends only on its mode; the observations are never read, so
 * any value, even an empty QVariant, gives the same answer.
 */
#include "interactionuserfilter.h"
#include "interactionfilter_p.h"

InteractionUserFilter::InteractionUserFilter(const InteractionUserFilter::Filter &filter)
{
    reason = Interaction::User;
    setFilter(filter);
}

// The delegated constructor sets reason to User, so the source's reason is copied afterwards; a
// null source gives mode None.
InteractionUserFilter::InteractionUserFilter(const InteractionUserFilter *other)
    : InteractionUserFilter(other ? other->filter() : None)
{
    if (other)
        reason = other->reason;
}

InteractionFilter *InteractionUserFilter::clone() const
{
    return new InteractionUserFilter(this);
}

bool InteractionUserFilter::check(const QVariant &, const QVariant &)
{
    return filter() == All;
}

InteractionUserFilter::Filter InteractionUserFilter::filter() const
{
    return Filter(d_func()->filter);
}

void InteractionUserFilter::setFilter(const InteractionUserFilter::Filter &filter)
{
    d_func()->filter = filter;
}
