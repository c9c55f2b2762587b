#pragma once

#include "ipaymentterminal.h"

// A payment terminal as a plugin sees it; see ScannerProxy for how a proxy answers.
class VELKARON_EXPORT PaymentTerminalProxy : public IPaymentTerminal
{
    Q_OBJECT

public:
    explicit PaymentTerminalProxy(QObject *parent = nullptr);

    // Keeps the inherited signal error(int) visible beside the operation error() const.
    using IPaymentTerminal::error;

signals:
    bool connected() const override;
    payment::State state() const override;
    int error() const override;
    bool sale(const payment::Sale &value) override;
    bool refund(const payment::Sale &value) override;
    void openSession() override;
    void reportX() override;
    void reportZ() override;
};
