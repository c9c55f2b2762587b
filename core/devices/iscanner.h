#pragma once

#include "idevice.h"

#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>

// State number of a scanner. Its values are the driver's; the system passes them through.
enum class ScannerState : qint32 {};

// A document or passport scanner.
class VELKARON_EXPORT IScanner : public IDevice
{
    Q_OBJECT

public:
    explicit IScanner(QObject *parent = nullptr);

    virtual ScannerState state() const = 0;
    virtual bool connected() const = 0;
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
    // Whether the scanner reports its progress through signalProgress.
    virtual bool isProgressAvailable() const = 0;

public slots:
    // Starts one scan within the time limit; true when the scan started.
    virtual bool startScan(const double &timeout) = 0;
    // Mode, brightness and resolution apply to the next scan; their numbers are the driver's.
    virtual void setMode(const uint8_t &value) = 0;
    virtual void setBrightness(const int8_t &value) = 0;
    virtual void setResolution(const uint16_t &value) = 0;

signals:
    void signalProgress(const double &progress);
    void signalState(const ScannerState &state);
    // The scan ended; the result holds the scanned document's data as named texts.
    void signalFinish(QMap<QString, QString> result);
    void signalError(const int &code, const QString &error);
};

Q_DECLARE_METATYPE(ScannerState)
