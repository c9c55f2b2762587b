#pragma once

// Private implementation of Battery; not part of the library's API.

#include "battery.h"
#include "glyphs.h"

#include <QFont>
#include <QSize>

class BatteryPrivate
{
public:
    virtual ~BatteryPrivate() = default;

    bool switchEnabled = true;
    Battery::Type type = Battery::Percent;
    QString glyph{velkaron::glyph::BatteryEmpty};
    int percent = 0;
    double voltage = 0.0;
    bool charging = false;
    bool showText = true;
    int spacing = 5;
    Battery *q_ptr = nullptr;

    // "42%" or "12.50V".
    QString text() const;
    // The widget's font, 1.2 times as large, in the icon font.
    QFont glyphFont() const;
    QSize glyphSize() const;
    // Of the lightning glyph while charging, otherwise of the text, in the widget's font.
    QSize textSize() const;
    // Whether a tap is the battery's own (switching enabled and not charging).
    bool handlesTaps() const;

    Q_DECLARE_PUBLIC(Battery)
};
