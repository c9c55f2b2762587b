/*
 * Keeps a recorded enabled flag and emits signalValues on move(). move() neither records itself
 * nor checks the enabled flag.
 */
#include "standinjoystick.h"

StandinJoystick::StandinJoystick(QObject *parent)
    : IJoystick(parent)
{ }

bool StandinJoystick::isEnabled() const
{
    return m_calls.answer(QStringLiteral("isEnabled"), m_enabled);
}

void StandinJoystick::setEnabled(const bool &state)
{
    m_calls.record(QStringLiteral("setEnabled"), {state});
    m_enabled = state;
}

void StandinJoystick::move(const QVector<double> &axes, const QVector<qint32> &buttons)
{
    emit signalValues(axes, buttons);
}
