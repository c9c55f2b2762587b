#pragma once

#include "ikeyboard.h"
#include "standincalls.h"

/*
 * An on-screen keyboard for tests and the stand-in host. It keeps its visibility and
 * language, emits visibleChanged when toggle() changes the visibility, and keyPressed when a
 * test presses a key. show() and hide() are recorded and then go through the interface's
 * bodies, so a call of show() is recorded as "show" followed by "toggle".
 */
class StandinKeyboard : public IKeyboard
{
    Q_OBJECT

public:
    explicit StandinKeyboard(QObject *parent = nullptr);

    bool isVisible() const override;
    QString locale() const override;
    void setLocale(const QString &locale) override;

    void pressKey(int code);

    StandinCalls &calls() const { return m_calls; }

public slots:
    void show() override;
    void hide() override;
    void toggle(const bool &state) override;

private:
    mutable StandinCalls m_calls;
    bool m_visible = false;
    QString m_locale;
};
