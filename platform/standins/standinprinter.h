#pragma once

#include "iprinter.h"
#include "standincalls.h"

#include <QByteArrayList>

/*
 * A printer for tests and the stand-in host. It answers what it is told to (connected,
 * state, last error, whether a print succeeds), keeps the content of every file it was asked
 * to print, and emits the notifications a real printer would when a test reports them.
 * Answers are set before the printer is used from another thread.
 */
class StandinPrinter : public IPrinter
{
    Q_OBJECT

public:
    explicit StandinPrinter(QObject *parent = nullptr);

    bool connected() const override;
    PrinterState state() const override;
    int error() const override;
    QString errorString() const override;

    void setConnected(bool connected);
    void setState(PrinterState state);
    void setError(int code, const QString &text);
    void setPrintResult(bool result);

    // Stores the state and emits signalState.
    void reportState(PrinterState state);
    // Stores the fault and reports it the way printers do: signalError with the code (1 out
    // of paper, 2 paper low, others general faults), then signalState with Error.
    void reportError(int code, const QString &text);

    // The bytes of each file at the moment it was handed to startPrint (empty when unreadable).
    QByteArrayList printedContents() const;

    StandinCalls &calls() const { return m_calls; }

public slots:
    bool startPrint(const QString &filename) override;

private:
    mutable StandinCalls m_calls;
    bool m_connected = true;
    PrinterState m_state = PrinterState::Idle;
    int m_error = 0;
    QString m_errorString;
    bool m_printResult = true;
    QByteArrayList m_printedContents;
};
