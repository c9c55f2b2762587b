#include "standinscanner.h"

StandinScanner::StandinScanner(QObject *parent)
    : IScanner(parent)
{ }

ScannerState StandinScanner::state() const
{
    return m_calls.answer(QStringLiteral("state"), m_state);
}

bool StandinScanner::connected() const
{
    return m_calls.answer(QStringLiteral("connected"), m_connected);
}

int StandinScanner::error() const
{
    return m_calls.answer(QStringLiteral("error"), m_error);
}

QString StandinScanner::errorString() const
{
    return m_calls.answer(QStringLiteral("errorString"), m_errorString);
}

bool StandinScanner::isProgressAvailable() const
{
    return m_calls.answer(QStringLiteral("isProgressAvailable"), m_progressAvailable);
}

bool StandinScanner::startScan(const double &timeout)
{
    return m_calls.answer(QStringLiteral("startScan"), m_scanResult, {timeout});
}

void StandinScanner::setMode(const uint8_t &value)
{
    m_calls.record(QStringLiteral("setMode"), {int(value)});
}

void StandinScanner::setBrightness(const int8_t &value)
{
    m_calls.record(QStringLiteral("setBrightness"), {int(value)});
}

void StandinScanner::setResolution(const uint16_t &value)
{
    m_calls.record(QStringLiteral("setResolution"), {int(value)});
}

void StandinScanner::setState(ScannerState state)
{
    m_state = state;
}

void StandinScanner::setConnected(bool connected)
{
    m_connected = connected;
}

void StandinScanner::setError(int code, const QString &text)
{
    m_error = code;
    m_errorString = text;
}

void StandinScanner::setProgressAvailable(bool available)
{
    m_progressAvailable = available;
}

void StandinScanner::setScanResult(bool result)
{
    m_scanResult = result;
}

void StandinScanner::reportProgress(double progress)
{
    emit signalProgress(progress);
}

void StandinScanner::reportState(ScannerState state)
{
    m_state = state;
    emit signalState(state);
}

void StandinScanner::finishScan(const QMap<QString, QString> &result)
{
    emit signalFinish(result);
}

void StandinScanner::reportError(int code, const QString &text)
{
    setError(code, text);
    emit signalError(code, text);
}
