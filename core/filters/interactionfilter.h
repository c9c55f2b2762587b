#pragma once

#include "interaction.h"
#include "velkaron_export.h"

#include <QObject>
#include <QVariant>

#include <memory>

class InteractionFilterPrivate;

/*
 * Judges one kind of observation for the interaction service: given the previous and the
 * current observation of its kind, it answers whether the change passes. Filters are made
 * without a parent; whoever makes one (or asks for a clone) owns it.
 */
class VELKARON_EXPORT InteractionFilter : public QObject
{
    Q_OBJECT

public:
    explicit InteractionFilter(QObject *parent = nullptr);
    ~InteractionFilter() override;

    // A new, parentless copy of this filter, owned by the caller.
    virtual InteractionFilter *clone() const = 0;
    // True when the change from the previous to the current observation passes the filter.
    virtual bool check(const QVariant &previous, const QVariant &current) = 0;

    // The kind of observation the filter judges; set by each filter's constructor.
    Interaction::Reason reason = Interaction::HumanSpeech;

protected:
    explicit InteractionFilter(InteractionFilterPrivate &dd, QObject *parent = nullptr);

    std::unique_ptr<InteractionFilterPrivate> d_ptr;
    // Protected: the filters of this library keep their mode in the shared private part.
    Q_DECLARE_PRIVATE(InteractionFilter)
};
