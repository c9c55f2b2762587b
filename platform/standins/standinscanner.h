#pragma once

#include "iscanner.h"
#include "standincalls.h"

/*
 * A document or passport scanner for tests and the stand-in host. It answers what it is told
 * to, records the settings and scans it was asked for, and emits the notifications of a scan
 * when a test reports them (on its own, or from a reaction to "startScan").
 */
class StandinScanner : public IScanner
{
    Q_OBJECT

public:
    explicit StandinScanner(QObject *parent = nullptr);

    ScannerState state() const override;
    bool connected() const override;
    int error() const override;
    QString errorString() const override;
    bool isProgressAvailable() const override;

    void setState(ScannerState state);
    void setConnected(bool connected);
    void setError(int code, const QString &text);
    void setProgressAvailable(bool available);
    void setScanResult(bool result);

    void reportProgress(double progress);
    // Stores the state and emits signalState.
    void reportState(ScannerState state);
    void finishScan(const QMap<QString, QString> &result);
    // Stores the fault and emits signalError.
    void reportError(int code, const QString &text);

    StandinCalls &calls() const { return m_calls; }

public slots:
    bool startScan(const double &timeout) override;
    void setMode(const uint8_t &value) override;
    void setBrightness(const int8_t &value) override;
    void setResolution(const uint16_t &value) override;

private:
    mutable StandinCalls m_calls;
    ScannerState m_state {};
    bool m_connected = true;
    int m_error = 0;
    QString m_errorString;
    bool m_progressAvailable = true;
    bool m_scanResult = true;
};
