/*
 * Keeps the visibility and the locale, recording each call. Only toggle() changes the visibility.
 */
#include "standinkeyboard.h"

StandinKeyboard::StandinKeyboard(QObject *parent)
    : IKeyboard(parent)
{ }

bool StandinKeyboard::isVisible() const
{
    return m_calls.answer(QStringLiteral("isVisible"), m_visible);
}

QString StandinKeyboard::locale() const
{
    return m_calls.answer(QStringLiteral("locale"), m_locale);
}

void StandinKeyboard::setLocale(const QString &locale)
{
    m_calls.record(QStringLiteral("setLocale"), {locale});
    m_locale = locale;
}

void StandinKeyboard::show()
{
    m_calls.record(QStringLiteral("show"));
    IKeyboard::show();
}

void StandinKeyboard::hide()
{
    m_calls.record(QStringLiteral("hide"));
    IKeyboard::hide();
}

void StandinKeyboard::toggle(const bool &state)
{
    m_calls.record(QStringLiteral("toggle"), {state});
    // Asking for the current visibility is still recorded but emits no visibleChanged.
    if (m_visible == state)
        return;
    m_visible = state;
    emit visibleChanged();
}

// Not recorded, and emitted whether or not the keyboard is visible.
void StandinKeyboard::pressKey(int code)
{
    emit keyPressed(code);
}
