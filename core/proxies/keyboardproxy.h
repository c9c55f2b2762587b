#pragma once

#include "ikeyboard.h"

/*
 * The on-screen keyboard as a plugin sees it; see ScannerProxy for how a proxy answers.
 * show() and hide() keep the interface's bodies, so they emit toggle(true) and toggle(false).
 */
class VELKARON_EXPORT KeyboardProxy : public IKeyboard
{
    Q_OBJECT

public:
    explicit KeyboardProxy(QObject *parent = nullptr);

signals:
    bool isVisible() const override;
    QString locale() const override;
    void setLocale(const QString &locale) override;
    void toggle(const bool &state) override;
};
