#include "standinprinter.h"

#include <QFile>

StandinPrinter::StandinPrinter(QObject *parent)
    : IPrinter(parent)
{ }

bool StandinPrinter::connected() const
{
    return m_calls.answer(QStringLiteral("connected"), m_connected);
}

PrinterState StandinPrinter::state() const
{
    return m_calls.answer(QStringLiteral("state"), m_state);
}

int StandinPrinter::error() const
{
    return m_calls.answer(QStringLiteral("error"), m_error);
}

QString StandinPrinter::errorString() const
{
    return m_calls.answer(QStringLiteral("errorString"), m_errorString);
}

bool StandinPrinter::startPrint(const QString &filename)
{
    QFile file(filename);
    m_printedContents.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    return m_calls.answer(QStringLiteral("startPrint"), m_printResult, {filename});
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
