/*
 * Builds a filter's private part and links it back to the filter that owns it.
 */
#include "interactionfilter.h"
#include "interactionfilter_p.h"

InteractionFilter::InteractionFilter(QObject *parent)
    : InteractionFilter(*new InteractionFilterPrivate, parent)
{ }

InteractionFilter::InteractionFilter(InteractionFilterPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

// Defined here, where InteractionFilterPrivate is complete, so the unique_ptr can delete it.
InteractionFilter::~InteractionFilter() = default;
