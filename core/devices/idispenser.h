#pragma once

#include "idevice.h"

// A card dispenser.
class VELKARON_EXPORT IDispenser : public IDevice
{
    Q_OBJECT

public:
    // Flags of the status word; any number of them may be set at once, 0 is the idle word.
    enum Code {
        NotConnected = 0x8000,
        CommunicationTimeout = 0x4000,
        SensorInvalid = 0x2000,
        CardBinFull = 0x1000,
        CardDispensing = 0x800,
        CardCapturing = 0x400,
        CardDispenseError = 0x200,
        CardCaptureError = 0x100,
        NoCapture = 0x80,
        CardOverlapped = 0x40,
        CardJam = 0x20,
        CardPreEmpty = 0x10,
        CardEmpty = 0x8,
        DispSensor = 0x4,
        CaptSensor2 = 0x2,
        CaptSensor1 = 0x1,
    };
    Q_ENUM(Code)

    explicit IDispenser(QObject *parent = nullptr);

    virtual bool connected() const = 0;
    // The current status word, an OR of Code flags.
    virtual ushort status() const = 0;

public slots:
    virtual void reset() = 0;
    // The argument selects how the card is issued; its values are the device's.
    virtual void dispenseCard(uchar) = 0;
    virtual void captureCard() = 0;

signals:
    void statusChanged(ushort);
};
