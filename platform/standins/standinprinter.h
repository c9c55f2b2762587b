#pragma once

#include "iprinter.h"
#include "standincalls.h"
#include "standinrun.h"

#include <QByteArrayList>
#include <QMutex>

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
    // What the printer reports by itself after a print it accepted (StandinRun).
    enum class Run {
        None,
        Prints, // InProcess, Idle, signalFinish
        NoPaper, // InProcess, error 1 and Error
        LowPaper, // InProcess, error 2 and Error, signalFinish
        Fault, // InProcess, error 3 and Error
        Disconnects, // no longer connected, NotConnected
    };

    explicit StandinPrinter(QObject *parent = nullptr);

    bool connected() const override;
    PrinterState state() const override;
    int error() const override;
    QString errorString() const override;

    void setConnected(bool connected);
    void setState(PrinterState state);
    void setError(int code, const QString &text);
    void setPrintResult(bool result);
    void setRun(Run run);
    StandinRun &run() { return m_run; }
    /*
     * As a spooler does: the file handed to startPrint is opened at the call and read once
     * the run has played (a tick later without one), so that what is printed is the file
     * as it was at the call even when it is replaced meanwhile.
     */
    void setSpooling(bool spooling);

    // Stores the state and emits signalState.
    void reportState(PrinterState state);
    // Stores the fault and reports it the way printers do: signalError with the code (1 out
    // of paper, 2 paper low, others general faults), then signalState with Error.
    void reportError(int code, const QString &text);

    // The bytes of each file at the moment it was handed to startPrint (empty when unreadable).
    QByteArrayList printedContents() const;
    // The bytes the spooler read, in the order of the prints.
    QByteArrayList spooledContents() const;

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
    Run m_runKind = Run::None;
    StandinRun m_run;
    bool m_spooling = false;
    mutable QMutex m_spooledMutex;
    QByteArrayList m_spooledContents;
};
