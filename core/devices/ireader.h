#pragma once

#include "idevice.h"

#include <QString>

// A reader that delivers what it reads as text.
class VELKARON_EXPORT IReader : public IDevice
{
    Q_OBJECT

public:
    explicit IReader(QObject *parent = nullptr);

    virtual bool connected() const = 0;

signals:
    // One reading.
    void result(QString text);
    void error(int code, QString error);
};
