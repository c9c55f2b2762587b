#include "standinprinter.h"

#include <QFile>

StandinPrinter::StandinPrinter(QObject *parent)
    : IPrinter(parent)
{ }

bool StandinPrinter::connected() const
{
    m_calls.record(QStringLiteral("connected"));
    return m_connected;
}

PrinterState StandinPrinter::state() const
{
    m_calls.record(QStringLiteral("state"));
    return m_state;
}

int StandinPrinter::error() const
{
    m_calls.record(QStringLiteral("error"));
    return m_error;
}

QString StandinPrinter::errorString() const
{
    m_calls.record(QStringLiteral("errorString"));
    return m_errorString;
}

bool StandinPrinter::startPrint(const QString &filename)
{
    QFile file(filename);
    m_printedContents.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    m_calls.record(QStringLiteral("startPrint"), {filename});
    return m_printResult;
}

void StandinPrinter::setConnected(bool connected)
{
    m_connected = connected;
}

void StandinPrinter::setState(PrinterState state)
{
    m_state = state;
}

void StandinPrinter::setError(int code, const QString &text)
{
    m_error = code;
    m_errorString = text;
}

void StandinPrinter::setPrintResult(bool result)
{
    m_printResult = result;
}

void StandinPrinter::reportState(PrinterState state)
{
    m_state = state;
    emit signalState(state);
}

void StandinPrinter::reportError(int code, const QString &text)
{
    setError(code, text);
    emit signalError(code, text);
    reportState(PrinterState::Error);
}

QByteArrayList StandinPrinter::printedContents() const
{
    return m_printedContents;
}
