#pragma once

#include "iinteractionservice.h"
#include "standincalls.h"

#include <QHash>
#include <QTimer>

/*
 * A small working interaction service for tests and the stand-in host.
 *
 * Each observation offered to check() is compared with the previous one of the same kind by
 * the filters of that kind: outside an interaction by those of the Start list, which begin
 * one (stateChanged, then started with the observation's kind); inside one by those of the
 * Update list, which keep it going. update() begins an interaction for Interaction::User or
 * keeps the running one going; finish() and the time-out end it (stateChanged, finished).
 * The time-out is in milliseconds and restarts whenever the interaction goes on; 0 means
 * none.
 *
 * A filter installed for Both is in both lists, and filters(Both) lists the Start filters
 * followed by the other Update filters. The service does not own its filters.
 */
class StandinInteractionService : public IInteractionService
{
    Q_OBJECT

public:
    explicit StandinInteractionService(QObject *parent = nullptr);

    IInteractionService::State state() const override;
    int timeout() const override;
    void setTimeout(const int &value) override;
    QList<InteractionFilter *> filters(const Interaction::Filter &type) const override;
    void addFilter(const Interaction::Filter &type, InteractionFilter *filter) override;
    void resetAllFilters(const Interaction::Filter &type) override;
    void check(const Interaction::Reason &type, const QVariant &data) override;

    StandinCalls &calls() const { return m_calls; }

public slots:
    void update() override;
    void finish() override;

private:
    void begin(Interaction::Reason reason);
    void goOn();
    static bool passes(const QList<InteractionFilter *> &filters, Interaction::Reason reason,
        const QVariant &previous, const QVariant &current);

    mutable StandinCalls m_calls;
    State m_state = State::NonInteraction;
    QList<InteractionFilter *> m_startFilters;
    QList<InteractionFilter *> m_updateFilters;
    QHash<int, QVariant> m_previous;
    QTimer m_timer;
};
