#pragma once

#include "ipaymentterminal.h"
#include "standincalls.h"
#include "standinrun.h"

/*
 * A card-payment terminal for tests and the stand-in host. Sales and refunds are recorded
 * (the sale as a QVariant holding payment::Sale) and answered as told; the terminal's
 * notifications are emitted when a test reports them.
 */
class StandinPaymentTerminal : public IPaymentTerminal
{
    Q_OBJECT

public:
    /*
     * What the terminal reports by itself after a sale or refund it accepted (StandinRun).
     * Its states: 0 waiting, 1 in an operation.
     */
    enum class Run {
        None,
        Completes, // state 1, state 0, finish
        Fails, // state 1, error 5, state 0, finish
        PaperOut, // state 1, paper no longer available, error 3, state 0, finish
        Disconnects, // no longer connected, state 0
    };

    explicit StandinPaymentTerminal(QObject *parent = nullptr);

    bool connected() const override;
    payment::State state() const override;
    int error() const override;

    void setConnected(bool connected);
    void setState(payment::State state);
    void setError(int code);
    void setSaleResult(bool result);
    void setRefundResult(bool result);
    void setRun(Run run);
    StandinRun &run() { return m_run; }

    // Stores the state and emits stateChanged.
    void changeState(payment::State state);
    void reportPaper(bool available);
    // Stores the code and emits error(int).
    void reportError(int code);
    void finishOperation();

    StandinCalls &calls() const { return m_calls; }

public slots:
    bool sale(const payment::Sale &value) override;
    bool refund(const payment::Sale &value) override;
    void openSession() override;
    void reportX() override;
    void reportZ() override;

private:
    // Plays the run after an operation the terminal accepted; the operation's answer.
    bool afterOperation(bool accepted);

    mutable StandinCalls m_calls;
    bool m_connected = true;
    payment::State m_state {};
    int m_error = 0;
    bool m_saleResult = true;
    bool m_refundResult = true;
    Run m_runKind = Run::None;
    StandinRun m_run;
};
