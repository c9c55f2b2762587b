#pragma once

// Private implementation of Led; not part of the library's API.

#include "led.h"

class LedPrivate
{
public:
    virtual ~LedPrivate() = default;
    virtual LedPrivate *clone() const { return new LedPrivate(*this); }

    Led *q_ptr = nullptr;
    Led::Location location = Led::Location(0);
    Led::Type type = Led::Type(0);
    double time = 0.0;
    unsigned char count = 0;
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;

    Q_DECLARE_PUBLIC(Led)
};
