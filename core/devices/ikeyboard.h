#pragma once

#include "idevice.h"

#include <QString>

/*
 * The on-screen keyboard. An implementation must supply isVisible() and toggle(); without
 * its own language handling the locale is empty and setLocale() does nothing, and show() and
 * hide() go through toggle().
 */
class VELKARON_EXPORT IKeyboard : public IDevice
{
    Q_OBJECT

public:
    explicit IKeyboard(QObject *parent = nullptr);

    virtual bool isVisible() const = 0;
    virtual QString locale() const;
    virtual void setLocale(const QString &);

public slots:
    virtual void show();
    virtual void hide();
    virtual void toggle(const bool &state) = 0;

signals:
    // Read the new value with isVisible().
    void visibleChanged();
    // The argument is the code of the pressed key.
    void keyPressed(const int &);
};
