#pragma once

#include "interactionfilter.h"

// Judges touches on the screen: passes every one in mode All, none in mode None.
class VELKARON_EXPORT InteractionGUIFilter : public InteractionFilter
{
    Q_OBJECT

public:
    enum Filter {
        None = 0,
        All = 1,
    };
    Q_ENUM(Filter)

    explicit InteractionGUIFilter(const InteractionGUIFilter::Filter &filter);
    // Copies the reason and mode of `other`.
    explicit InteractionGUIFilter(const InteractionGUIFilter *other);

    InteractionFilter *clone() const override;
    bool check(const QVariant &previous, const QVariant &current) override;

    InteractionGUIFilter::Filter filter() const;
    void setFilter(const InteractionGUIFilter::Filter &filter);
};
