/*
 * Constructor and overridable fallbacks of the keyboard interface, passing the parent to IDevice.
 */
#include "ikeyboard.h"

IKeyboard::IKeyboard(QObject *parent)
    : IDevice(parent)
{ }

QString IKeyboard::locale() const
{
    return QString();
}

void IKeyboard::setLocale(const QString &)
{ }

void IKeyboard::show()
{
    toggle(true);
}

void IKeyboard::hide()
{
    toggle(false);
}
