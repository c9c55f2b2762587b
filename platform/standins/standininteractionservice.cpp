/*
 * Implements a small working interaction service that every call records into m_calls. check()
 * keeps the last observation of each kind in m_previous. Outside an interaction, the Start filters
 * compare that observation with the new one, and a match calls begin(). Inside an interaction, the
 * Update filters decide instead, and a match calls goOn(), which restarts the single-shot timer.
 * The timer's timeout and an explicit finish() both end the interaction through finish().
 */
#include "standininteractionservice.h"

#include "interactionfilter.h"

StandinInteractionService::StandinInteractionService(QObject *parent)
    : IInteractionService(parent)
    , m_timer(this)
{
    // Single-shot, so each start of the timer ends the interaction at most once. goOn() restarts
    // it whenever the interaction goes on.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StandinInteractionService::finish);
}

IInteractionService::State StandinInteractionService::state() const
{
    return m_calls.answer(QStringLiteral("state"), m_state);
}

int StandinInteractionService::timeout() const
{
    m_calls.record(QStringLiteral("timeout"));
    return m_timer.interval();
}

void StandinInteractionService::setTimeout(const int &value)
{
    m_calls.record(QStringLiteral("setTimeout"), {value});
    // Negative values are stored as 0. goOn() never starts the timer at interval 0, so
    // setTimeout(-5) means no time-out at all.
    m_timer.setInterval(qMax(0, value));
}

QList<InteractionFilter *> StandinInteractionService::filters(const Interaction::Filter &type) const
{
    m_calls.record(QStringLiteral("filters"), {int(type)});
    switch (type) {
    case Interaction::Start:
        return m_startFilters;
    case Interaction::Update:
        return m_updateFilters;
    case Interaction::Both: {
        // Keeps the Start order and adds only the Update filters not already present. With Start
        // [A, B] and Update [B, C], the result is [A, B, C].
        QList<InteractionFilter *> both = m_startFilters;
        for (InteractionFilter *filter : m_updateFilters) {
            if (!both.contains(filter))
                both.append(filter);
        }
        return both;
    }
    }
    // Reached only for a value outside the three cases, which gets an empty list.
    return {};
}

void StandinInteractionService::addFilter(
    const Interaction::Filter &type, InteractionFilter *filter)
{
    m_calls.record(QStringLiteral("addFilter"), {int(type), QVariant::fromValue(filter)});
    // A null filter is recorded but never stored, so passes() can dereference every entry.
    if (!filter)
        return;
    // Whoever installed the filter may delete it; the lists must not keep it then.
    connect(
        filter, &QObject::destroyed, this,
        [this, filter] {
            m_startFilters.removeAll(filter);
            m_updateFilters.removeAll(filter);
        },
        Qt::UniqueConnection);
    // Adding the same filter twice appends it twice. removeAll() on its destruction removes every
    // copy.
    if (type == Interaction::Start || type == Interaction::Both)
        m_startFilters.append(filter);
    if (type == Interaction::Update || type == Interaction::Both)
        m_updateFilters.append(filter);
}

void StandinInteractionService::resetAllFilters(const Interaction::Filter &type)
{
    m_calls.record(QStringLiteral("resetAllFilters"), {int(type)});
    if (type == Interaction::Start || type == Interaction::Both)
        m_startFilters.clear();
    if (type == Interaction::Update || type == Interaction::Both)
        m_updateFilters.clear();
}

void StandinInteractionService::check(const Interaction::Reason &type, const QVariant &data)
{
    m_calls.record(QStringLiteral("check"), {int(type), data});
    // On the first observation of a kind, previous is an invalid QVariant. The new value is stored
    // before filtering, so the next check of this kind compares against it.
    const QVariant previous = m_previous.value(type);
    m_previous.insert(type, data);
    if (m_state == State::NonInteraction) {
        if (passes(m_startFilters, type, previous, data))
            begin(type);
    } else if (passes(m_updateFilters, type, previous, data)) {
        goOn();
    }
}

void StandinInteractionService::update()
{
    m_calls.record(QStringLiteral("update"));
    // Unlike check(), update() begins an interaction without consulting any filter.
    if (m_state == State::NonInteraction)
        begin(Interaction::User);
    else
        goOn();
}

void StandinInteractionService::finish()
{
    m_calls.record(QStringLiteral("finish"));
    // Stopped even outside an interaction. The early return keeps a second finish() from emitting
    // stateChanged and finished again.
    m_timer.stop();
    if (m_state == State::NonInteraction)
        return;
    m_state = State::NonInteraction;
    emit stateChanged(m_state);
    emit finished();
}

void StandinInteractionService::begin(Interaction::Reason reason)
{
    // The state is set and the timer started before the signals, so slots on stateChanged or
    // started already see State::Interaction.
    m_state = State::Interaction;
    goOn();
    emit stateChanged(m_state);
    emit started(reason);
}

void StandinInteractionService::goOn()
{
    // An interval of 0 leaves the timer stopped, so only finish() can end the interaction.
    if (m_timer.interval() > 0)
        m_timer.start();
}

bool StandinInteractionService::passes(const QList<InteractionFilter *> &filters,
    Interaction::Reason reason, const QVariant &previous, const QVariant &current)
{
    for (InteractionFilter *filter : filters) {
        // A filter counts only for its own reason, and the first match is enough.
        if (filter->reason == reason && filter->check(previous, current))
            return true;
    }
    return false;
}
