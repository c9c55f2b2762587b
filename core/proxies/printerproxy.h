#pragma once

#include "iprinter.h"

// A printer as a plugin sees it; see ScannerProxy for how a proxy answers.
class VELKARON_EXPORT PrinterProxy : public IPrinter
{
    Q_OBJECT

public:
    explicit PrinterProxy(QObject *parent = nullptr);

signals:
    bool connected() const override;
    PrinterState state() const override;
    int error() const override;
    QString errorString() const override;
    bool startPrint(const QString &filename) override;
};
