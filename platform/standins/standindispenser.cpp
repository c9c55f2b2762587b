/*
 * Fakes a card dispenser whose replies come from stored fields and whose response to
 * dispenseCard() is a scripted run of status changes. The run kind set by setRun() picks the
 * steps, and each step goes through changeStatus(), which stores the status word and announces it.
 */
#include "standindispenser.h"

StandinDispenser::StandinDispenser(QObject *parent)
    : IDispenser(parent)
{ }

bool StandinDispenser::connected() const
{
    // Returned through a reference once the reactions have run, so a reaction that changes the
    // connection state changes this reply.
    return m_calls.answer(QStringLiteral("connected"), m_connected);
}

ushort StandinDispenser::status() const
{
    return m_calls.answer(QStringLiteral("status"), m_status);
}

void StandinDispenser::reset()
{
    m_calls.record(QStringLiteral("reset"));
}

void StandinDispenser::dispenseCard(uchar how)
{
    m_calls.record(QStringLiteral("dispenseCard"), {int(how)});
    // Builds a step that, when played, sets the given status word and emits statusChanged.
    const auto status = [this](ushort word) { return [this, word] { changeStatus(word); }; };
    QList<StandinRun::Step> steps;
    switch (m_runKind) {
    case Run::None:
        break;
    case Run::Dispenses:
        // A successful run reports CardDispensing and then a status of 0.
        steps << status(CardDispensing) << status(0);
        break;
    case Run::Jams:
        steps << status(CardDispensing) << status(CardJam);
        break;
    case Run::Empty:
        steps << status(CardEmpty);
        break;
    case Run::Disconnects:
        steps << [this] {
            // The connection flag drops before the status is emitted, so a connected() query from
            // a statusChanged handler already answers false.
            m_connected = false;
            changeStatus(NotConnected);
        };
        break;
    }
    m_run.play(this, steps);
}

void StandinDispenser::setRun(Run run)
{
    m_runKind = run;
}

void StandinDispenser::captureCard()
{
    m_calls.record(QStringLiteral("captureCard"));
}

void StandinDispenser::setConnected(bool connected)
{
    m_connected = connected;
}

void StandinDispenser::changeStatus(ushort status)
{
    // The status is stored before the signal, so a handler that calls status() reads the new word.
    m_status = status;
    emit statusChanged(status);
}
