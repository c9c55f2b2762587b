#pragma once

// Internal to the library: a visitor's tap on a widget, a press and a release both inside it.

#include <QPoint>
#include <QWidget>

namespace velkaron {

class TapTracker
{
public:
    void press(const QWidget &widget, const QPoint &at)
    {
        m_pressedInside = widget.rect().contains(at);
    }
    // True when the press was inside and so is the release; the press is then forgotten.
    bool release(const QWidget &widget, const QPoint &at)
    {
        const bool tapped = m_pressedInside && widget.rect().contains(at);
        m_pressedInside = false;
        return tapped;
    }

private:
    bool m_pressedInside = false;
};

} // namespace velkaron
