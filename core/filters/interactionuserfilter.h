#pragma once

#include "interactionfilter.h"

// Judges user events: passes every one in mode All, none in mode None.
class VELKARON_EXPORT InteractionUserFilter : public InteractionFilter
{
    Q_OBJECT

public:
    enum Filter {
        None = 0,
        All = 1,
    };
    Q_ENUM(Filter)

    explicit InteractionUserFilter(const InteractionUserFilter::Filter &filter);
    // Copies the reason and mode of `other`.
    explicit InteractionUserFilter(const InteractionUserFilter *other);

    InteractionFilter *clone() const override;
    bool check(const QVariant &previous, const QVariant &current) override;

    InteractionUserFilter::Filter filter() const;
    void setFilter(const InteractionUserFilter::Filter &filter);
};
