#pragma once

#include "idispenser.h"

// A card dispenser as a plugin sees it; see ScannerProxy for how a proxy answers.
class VELKARON_EXPORT DispenserProxy : public IDispenser
{
    Q_OBJECT

public:
    explicit DispenserProxy(QObject *parent = nullptr);

signals:
    bool connected() const override;
    ushort status() const override;
    void reset() override;
    void dispenseCard(uchar) override;
    void captureCard() override;
};
