/*
 * A click filter whose verdict depends only on its mode; the observations are never read, so any
 * value, even an empty QVariant, gives the same answer.
 */
#include "interactionguifilter.h"
#include "interactionfilter_p.h"

InteractionGUIFilter::InteractionGUIFilter(const InteractionGUIFilter::Filter &filter)
{
    reason = Interaction::GUIClick;
    setFilter(filter);
}

// The delegated constructor sets reason to GUIClick, so the source's reason is copied afterwards;
// a null source gives mode None.
InteractionGUIFilter::InteractionGUIFilter(const InteractionGUIFilter *other)
    : InteractionGUIFilter(other ? other->filter() : None)
{
    if (other)
        reason = other->reason;
}

InteractionFilter *InteractionGUIFilter::clone() const
{
    return new InteractionGUIFilter(this);
}

bool InteractionGUIFilter::check(const QVariant &, const QVariant &)
{
    return filter() == All;
}

InteractionGUIFilter::Filter InteractionGUIFilter::filter() const
{
    return Filter(d_func()->filter);
}

void InteractionGUIFilter::setFilter(const InteractionGUIFilter::Filter &filter)
{
    d_func()->filter = filter;
}
