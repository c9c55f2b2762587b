/*
 * Sale and refund return the answer m_calls gives from the configured result. An accepted
 * operation is then followed by the configured Run, played through m_run. Its steps change the
 * state, report errors or paper, and emit finish() one tick apart.
 */
#include "standinpaymentterminal.h"

StandinPaymentTerminal::StandinPaymentTerminal(QObject *parent)
    : IPaymentTerminal(parent)
{ }

bool StandinPaymentTerminal::connected() const
{
    return m_calls.answer(QStringLiteral("connected"), m_connected);
}

payment::State StandinPaymentTerminal::state() const
{
    return m_calls.answer(QStringLiteral("state"), m_state);
}

int StandinPaymentTerminal::error() const
{
    return m_calls.answer(QStringLiteral("error"), m_error);
}

bool StandinPaymentTerminal::sale(const payment::Sale &value)
{
    // The sale is recorded wrapped in a QVariant. afterOperation() returns the same answer.
    return afterOperation(
        m_calls.answer(QStringLiteral("sale"), m_saleResult, {QVariant::fromValue(value)}));
}

bool StandinPaymentTerminal::refund(const payment::Sale &value)
{
    return afterOperation(
        m_calls.answer(QStringLiteral("refund"), m_refundResult, {QVariant::fromValue(value)}));
}

bool StandinPaymentTerminal::afterOperation(bool accepted)
{
    // A refused operation, or Run::None, schedules nothing.
    if (!accepted || m_runKind == Run::None)
        return accepted;
    // state(v) builds a step that stores payment::State(v) and emits stateChanged.
    const auto state
        = [this](int value) { return [this, value] { changeState(payment::State(value)); }; };
    const auto finished = [this] { finishOperation(); };
    QList<StandinRun::Step> steps;
    switch (m_runKind) {
    case Run::None:
        break;
    case Run::Completes:
        steps << state(1) << state(0) << finished;
        break;
    case Run::Fails:
        // Four steps one interval apart, stored with the error code before finish().
        steps << state(1) << [this] { reportError(5); } << state(0) << finished;
        break;
    case Run::PaperOut:
        steps << state(1) << [this] { reportPaper(false); } << [this] { reportError(3); }
              << state(0) << finished;
        break;
    case Run::Disconnects:
        // Clears the connection without a signal of its own and emits no finish().
        steps << [this] {
            m_connected = false;
            changeState(payment::State(0));
        };
        break;
    }
    m_run.play(this, steps);
    // Returns before any step has played, so the caller sees the answer first.
    return accepted;
}

void StandinPaymentTerminal::setRun(Run run)
{
    m_runKind = run;
}

void StandinPaymentTerminal::openSession()
{
    m_calls.record(QStringLiteral("openSession"));
}

void StandinPaymentTerminal::reportX()
{
    m_calls.record(QStringLiteral("reportX"));
}

void StandinPaymentTerminal::reportZ()
{
    m_calls.record(QStringLiteral("reportZ"));
}

// The setters store answers silently, unlike changeState() and reportError(), which emit.
void StandinPaymentTerminal::setConnected(bool connected)
{
    m_connected = connected;
}

void StandinPaymentTerminal::setState(payment::State state)
{
    m_state = state;
}

void StandinPaymentTerminal::setError(int code)
{
    m_error = code;
}

void StandinPaymentTerminal::setSaleResult(bool result)
{
    m_saleResult = result;
}

void StandinPaymentTerminal::setRefundResult(bool result)
{
    m_refundResult = result;
}

void StandinPaymentTerminal::changeState(payment::State state)
{
    m_state = state;
    emit stateChanged();
}

void StandinPaymentTerminal::reportPaper(bool available)
{
    emit paperAvailability(available);
}

void StandinPaymentTerminal::reportError(int code)
{
    m_error = code;
    // Qualified because this class's error() getter hides the interface's error(int) signal.
    emit IPaymentTerminal::error(code);
}

void StandinPaymentTerminal::finishOperation()
{
    emit finish();
}
