#pragma once

#include "idevice.h"
#include "payment.h"

// A card-payment terminal.
class VELKARON_EXPORT IPaymentTerminal : public IDevice
{
    Q_OBJECT
    Q_PROPERTY(payment::State state READ state NOTIFY stateChanged)

public:
    explicit IPaymentTerminal(QObject *parent = nullptr);

    virtual bool connected() const = 0;
    virtual payment::State state() const = 0;
    // Last error code. The signal error(int) shares the name: connect with qOverload<int>.
    virtual int error() const = 0;

public slots:
    // Sale and refund are true when the terminal took the operation; finish() ends it.
    virtual bool sale(const payment::Sale &value) = 0;
    virtual bool refund(const payment::Sale &value) = 0;
    virtual void openSession() = 0;
    virtual void reportX() = 0;
    virtual void reportZ() = 0;

signals:
    // The new state is read with state().
    void stateChanged();
    void paperAvailability(bool);
    void error(int);
    // The operation the terminal was asked for has ended.
    void finish();
};
