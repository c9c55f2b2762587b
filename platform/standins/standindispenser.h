#pragma once

#include "idispenser.h"
#include "standincalls.h"
#include "standinrun.h"

// A card dispenser for tests and the stand-in host: records the commands, answers its status
// word as told and emits statusChanged when a test changes it.
class StandinDispenser : public IDispenser
{
    Q_OBJECT

public:
    // The status words the dispenser reports by itself after dispenseCard (StandinRun).
    enum class Run {
        None,
        Dispenses, // CardDispensing, then idle
        Jams, // CardDispensing, then CardJam
        Empty, // CardEmpty
        Disconnects, // no longer connected, NotConnected
    };

    explicit StandinDispenser(QObject *parent = nullptr);

    bool connected() const override;
    ushort status() const override;

    void setConnected(bool connected);
    // Stores the word and emits statusChanged with it.
    void changeStatus(ushort status);
    void setRun(Run run);
    StandinRun &run() { return m_run; }

    StandinCalls &calls() const { return m_calls; }

public slots:
    void reset() override;
    void dispenseCard(uchar how) override;
    void captureCard() override;

private:
    mutable StandinCalls m_calls;
    bool m_connected = true;
    ushort m_status = 0;
    Run m_runKind = Run::None;
    StandinRun m_run;
};
