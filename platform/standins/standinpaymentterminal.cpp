#include "standinpaymentterminal.h"

StandinPaymentTerminal::StandinPaymentTerminal(QObject *parent)
    : IPaymentTerminal(parent)
{ }

bool StandinPaymentTerminal::connected() const
{
    m_calls.record(QStringLiteral("connected"));
    return m_connected;
}

payment::State StandinPaymentTerminal::state() const
{
    m_calls.record(QStringLiteral("state"));
    return m_state;
}

int StandinPaymentTerminal::error() const
{
    m_calls.record(QStringLiteral("error"));
    return m_error;
}

bool StandinPaymentTerminal::sale(const payment::Sale &value)
{
    m_calls.record(QStringLiteral("sale"), {QVariant::fromValue(value)});
    return m_saleResult;
}

bool StandinPaymentTerminal::refund(const payment::Sale &value)
{
    m_calls.record(QStringLiteral("refund"), {QVariant::fromValue(value)});
    return m_refundResult;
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
    emit IPaymentTerminal::error(code);
}

void StandinPaymentTerminal::finishOperation()
{
    emit finish();
}
