#pragma once

#include "interaction.h"
#include "interactionfilter.h"
#include "velkaron_export.h"

#include <QList>
#include <QObject>
#include <QVariant>

/*
 * Decides when an interaction with a visitor starts and whether a running one goes on, from
 * the observations it is offered and the filters installed in its lists. The service does not
 * own the filters: whoever installs one keeps it alive while it is installed.
 */
class VELKARON_EXPORT IInteractionService : public QObject
{
    Q_OBJECT

public:
    // Scoped, because an unscoped enumerator named Interaction would hide the class
    // Interaction inside this one.
    enum class State {
        NonInteraction = 0,
        Interaction = 1,
    };
    Q_ENUM(State)

    explicit IInteractionService(QObject *parent = nullptr);

    virtual IInteractionService::State state() const = 0;
    // The interaction time-out, in the service's unit.
    virtual int timeout() const = 0;
    virtual void setTimeout(const int &value) = 0;
    virtual QList<InteractionFilter *> filters(const Interaction::Filter &type) const = 0;
    virtual void addFilter(const Interaction::Filter &type, InteractionFilter *filter) = 0;
    virtual void resetAllFilters(const Interaction::Filter &type) = 0;
    // Offers one observation: for faces a QVector<FaceInfoPtr>, for speech an ASRResult.
    virtual void check(const Interaction::Reason &type, const QVariant &data) = 0;

public slots:
    // Starts an interaction, or keeps the running one going.
    virtual void update() = 0;
    virtual void finish() = 0;

signals:
    // The argument is spelt as the contract has it, "State", and that name is not registered
    // as a meta-type: registered, it would stand for the State of every class in the process.
    // Across threads, connect it with member pointers and Qt::QueuedConnection given
    // explicitly, which carries the type itself. A connection by signature text, or an
    // automatic one that only turns out to cross threads when it fires, looks the type up by
    // the text "State" and cannot queue it; QSignalSpy cannot record its value either.
    void stateChanged(State);
    // The argument is the kind of observation that started the interaction.
    void started(Interaction::Reason);
    void finished();
};
