#pragma once

// Internal to the toolkit: the text-icon behaviour shared by PushButton and ToolButton.

#include <QEvent>
#include <QIcon>
#include <QString>

class QAbstractButton;

// A button's glyph, the icons rendered from it and which of them is shown. While `textIcon`
// is empty every operation here does nothing, and the button behaves as its Qt base class.
class TextIconButtonState
{
public:
    enum class Fit { FitIntoPixmap, FullSize };

    virtual ~TextIconButtonState() = default;

    // Renders the glyph in the button palette's text colours (normal and disabled) and
    // highlighted-text colour (pressed) and shows the normal icon. Called on a style change
    // and when the button is first polished, both when the palette reflects the style sheet.
    void rebuildIcons(QAbstractButton *button, Fit fit);

    // The button's event(): builds the icons at a style change before the base class sees
    // it, and after the base class has polished the button.
    template<typename BaseEvent>
    bool event(QAbstractButton *button, QEvent *event, Fit fit, BaseEvent baseEvent)
    {
        if (event->type() == QEvent::Polish) {
            const bool result = baseEvent(event);
            rebuildIcons(button, fit);
            return result;
        }
        if (event->type() == QEvent::StyleChange)
            rebuildIcons(button, fit);
        return baseEvent(event);
    }

    // Show the pressed icon on a press, the normal one on a release; on a move follow the
    // down state the base class left after the previous event.
    void press(QAbstractButton *button);
    void release(QAbstractButton *button);
    void move(QAbstractButton *button);

    QString textIcon;
    QIcon icon;
    QIcon pressedIcon;
    bool pressed = false;

private:
    void show(QAbstractButton *button, bool down);
};
