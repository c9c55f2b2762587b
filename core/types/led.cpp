/*
 * Led is a plain carrier of one LED command, kept in a privately owned LedPrivate that every copy
 * clones. load() fills all seven fields at once and each setter changes one. Nothing is validated
 * or converted on the way in or out.
 */
#include "led.h"
#include "led_p.h"

Led::Led()
    : Led(*new LedPrivate)
{
}

Led::Led(LedPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

Led::Led(const Led &other)
    : Led(*other.d_func()->clone())
{
}

Led &Led::operator=(const Led &other)
{
    if (this != &other) {
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

Led::~Led() = default;

// The count and colour channels are unsigned char, so a wider value that a caller passes is
// reduced to 0–255 by the implicit conversion at the call, not by this code.
void Led::load(const Led::Location &location, const Led::Type &type, const double &time,
               const unsigned char &count, const unsigned char &r, const unsigned char &g,
               const unsigned char &b)
{
    Q_D(Led);
    d->location = location;
    d->type = type;
    d->time = time;
    d->count = count;
    d->r = r;
    d->g = g;
    d->b = b;
}

void Led::setLocation(const Led::Location &location) { d_func()->location = location; }
void Led::setType(const Led::Type &type) { d_func()->type = type; }
void Led::setTime(const double &time) { d_func()->time = time; }
void Led::setCount(const unsigned char &count) { d_func()->count = count; }
// The colour setters are named setRed, setGreen and setBlue, while the matching getters are r(),
// g() and b().
void Led::setRed(const unsigned char &r) { d_func()->r = r; }
void Led::setGreen(const unsigned char &g) { d_func()->g = g; }
void Led::setBlue(const unsigned char &b) { d_func()->b = b; }

Led::Location Led::location() const { return d_func()->location; }
Led::Type Led::type() const { return d_func()->type; }
double Led::time() const { return d_func()->time; }
unsigned char Led::count() const { return d_func()->count; }
unsigned char Led::r() const { return d_func()->r; }
unsigned char Led::g() const { return d_func()->g; }
unsigned char Led::b() const { return d_func()->b; }
