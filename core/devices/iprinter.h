#pragma once

#include "idevice.h"

#include <QMetaType>
#include <QString>

/*
 * State of a printer. In Error the last code of IPrinter::signalError tells the fault:
 * 1 out of paper, 2 paper low, any other code a general fault. A printer reports a paper
 * condition by emitting signalError with the code and then signalState with Error.
 */
enum class PrinterState : qint32 {
    Idle = 0,
    InProcess = 1,
    Error = 2,
    NotConnected = 3,
};

// A receipt or photo printer.
class VELKARON_EXPORT IPrinter : public IDevice
{
    Q_OBJECT

public:
    explicit IPrinter(QObject *parent = nullptr);

    virtual bool connected() const = 0;
    virtual PrinterState state() const = 0;
    virtual int error() const = 0;
    virtual QString errorString() const = 0;

public slots:
    // Prints the file at that path (a PNG picture or an HTML page); true on success.
    virtual bool startPrint(const QString &filename) = 0;

signals:
    void signalState(const PrinterState &state);
    void signalError(const int &code, const QString &text);
    // The print job ended.
    void signalFinish();
};

Q_DECLARE_METATYPE(PrinterState)
