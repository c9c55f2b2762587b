#include "standindispenser.h"

StandinDispenser::StandinDispenser(QObject *parent)
    : IDispenser(parent)
{ }

bool StandinDispenser::connected() const
{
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
    m_status = status;
    emit statusChanged(status);
}
