#pragma once

#include "ijoystick.h"
#include "standincalls.h"

// A joystick for tests and the stand-in host: keeps its enabled flag and emits signalValues
// when a test moves it.
class StandinJoystick : public IJoystick
{
    Q_OBJECT

public:
    explicit StandinJoystick(QObject *parent = nullptr);

    bool isEnabled() const override;
    void setEnabled(const bool &state) override;

    void move(const QVector<double> &axes, const QVector<qint32> &buttons);

    StandinCalls &calls() const { return m_calls; }

private:
    mutable StandinCalls m_calls;
    bool m_enabled = true;
};
