#pragma once

#include "velkaron_export.h"

#include <QObject>

/*
 * Common base of every device interface. Devices are handed around as
 * QSharedPointer<IDevice> and recognised by asking qt_metacast for their interface's class
 * name ("IKeyboard", "IJoystick", "IPrinter", "IPaymentTerminal", "IReader", "IDispenser",
 * "IScanner"), so the class names of the interfaces are part of the contract.
 */
class VELKARON_EXPORT IDevice : public QObject
{
    Q_OBJECT

public:
    explicit IDevice(QObject *parent = nullptr);
};
