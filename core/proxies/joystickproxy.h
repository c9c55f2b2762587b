#pragma once

#include "ijoystick.h"

// A joystick as a plugin sees it; see ScannerProxy for how a proxy answers.
class VELKARON_EXPORT JoystickProxy : public IJoystick
{
    Q_OBJECT

public:
    explicit JoystickProxy(QObject *parent = nullptr);

signals:
    bool isEnabled() const override;
    void setEnabled(const bool &state) override;
};
