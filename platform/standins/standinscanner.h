#pragma once

#include "iscanner.h"
#include "standincalls.h"
#include "standinrun.h"

/*
 * A document or passport scanner for tests and the stand-in host. It answers what it is told
 * to, records the settings and scans it was asked for, and emits the notifications of a scan
 * when a test reports them (on its own, or from a reaction to "startScan").
 */
class StandinScanner : public IScanner
{
    Q_OBJECT

public:
    /*
     * What the scanner reports by itself after a scan it started (StandinRun). Its states:
     * 0 ready, 1 scanning, 2 failed.
     */
    enum class Run {
        None,
        Document, // state 1, progress 0.25, 0.5, 1, finish with documentFields(), state 0
        Passport, // state 1, progress 0.5, 1, finish with passportFields(), state 0
        FailsMidScan, // state 1, progress 0.4, error 3, state 2
        Disconnects, // state 1, no longer connected, error -1, state 2
    };

    // The fields of the runs' scans, in Russian as the robot's documents are.
    static QMap<QString, QString> documentFields();
    static QMap<QString, QString> passportFields();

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
    void setRun(Run run);
    StandinRun &run() { return m_run; }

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
    Run m_runKind = Run::None;
    StandinRun m_run;
};
