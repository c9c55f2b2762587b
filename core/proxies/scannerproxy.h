#pragma once

#include "iscanner.h"

/*
 * A scanner as a plugin sees it: every operation is a signal that returns the value of the
 * receiver the host connected to it, or a default-constructed value when nothing answers
 * directly (no receiver, or only queued ones). The host relays the real scanner's
 * notification signals to the inherited signals of the same names.
 */
class VELKARON_EXPORT ScannerProxy : public IScanner
{
    Q_OBJECT

public:
    explicit ScannerProxy(QObject *parent = nullptr);

signals:
    bool connected() const override;
    ScannerState state() const override;
    int error() const override;
    QString errorString() const override;
    bool isProgressAvailable() const override;
    bool startScan(const double &time) override;
    void setMode(const uint8_t &value) override;
    void setBrightness(const int8_t &value) override;
    void setResolution(const uint16_t &value) override;
};
