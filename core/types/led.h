#pragma once

#include "velkaron_export.h"

#include <QMetaType>

#include <memory>

class LedPrivate;

/*
 * One command for the robot's LEDs. The meaning of the location and type numbers, the time
 * unit and the count belong to the host that drives the LEDs; the library only carries them.
 */
class VELKARON_EXPORT Led
{
public:
    enum Location : qint32 {};
    enum Type : qint32 {};

    Led();
    Led(const Led &other);
    Led &operator=(const Led &other);
    ~Led();

    void load(const Led::Location &location, const Led::Type &type, const double &time,
              const unsigned char &count, const unsigned char &r, const unsigned char &g,
              const unsigned char &b);

    void setLocation(const Led::Location &location);
    void setType(const Led::Type &type);
    void setTime(const double &time);
    void setCount(const unsigned char &count);
    void setRed(const unsigned char &r);
    void setGreen(const unsigned char &g);
    void setBlue(const unsigned char &b);

    Led::Location location() const;
    Led::Type type() const;
    double time() const;
    unsigned char count() const;
    unsigned char r() const;
    unsigned char g() const;
    unsigned char b() const;

protected:
    explicit Led(LedPrivate &dd);

    std::unique_ptr<LedPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Led)
};

Q_DECLARE_METATYPE(Led)
