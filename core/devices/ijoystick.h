/*
 * Declares the joystick interface: an enabled property read and written through pure virtual
 * accessors, and a signal carrying axis positions and button states.
 */
#pragma once

#include "idevice.h"

#include <QVector>

class VELKARON_EXPORT IJoystick : public IDevice
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)

public:
    explicit IJoystick(QObject *parent = nullptr);

    virtual bool isEnabled() const = 0;
    virtual void setEnabled(const bool &) = 0;

signals:
    // The current axis positions and button states.
    void signalValues(const QVector<double> &axes, const QVector<qint32> &buttons);
};
