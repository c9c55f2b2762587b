#include "texticonbuttonstate.h"
#include "glyphpainting.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPixmap>

namespace {

// The largest size from 90 down to 40 points at which the glyph fits the pixmap; 39 when
// none does (the glyph is then clipped).
QFont fittedGlyphFont(const QString &glyph, const QRect &pixmapRect)
{
    QFont font = velkaron::glyphFont();
    while (font.pointSize() >= 40) {
        const QRect bounds = QFontMetrics(font).boundingRect(pixmapRect, Qt::AlignCenter, glyph);
        if (bounds.width() <= pixmapRect.width() && bounds.height() <= pixmapRect.height())
            break;
        font.setPointSize(font.pointSize() - 1);
    }
    return font;
}

} // namespace

void TextIconButtonState::rebuildIcons(QAbstractButton *button, Fit fit)
{
    if (textIcon.isEmpty())
        return;
    // Until its first polish a button has not taken its style sheet's colours, and setting a
    // sheet on it then is no style change at all. Polishing it now builds the icons from the
    // polish event, in the right colours.
    if (!button->testAttribute(Qt::WA_WState_Polished)) {
        button->ensurePolished();
        return;
    }

    QPixmap pixmap(velkaron::glyphPixmapSize, velkaron::glyphPixmapSize);
    const QFont font = fit == Fit::FitIntoPixmap ? fittedGlyphFont(textIcon, pixmap.rect())
                                                 : velkaron::glyphFont();
    const QPalette &palette = button->palette();

    velkaron::paintGlyph(pixmap, textIcon, palette.color(QPalette::Active, QPalette::Text), font);
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    velkaron::paintGlyph(pixmap, textIcon, palette.color(QPalette::Disabled, QPalette::Text), font);
    icon.addPixmap(pixmap, QIcon::Disabled, QIcon::Off);
    velkaron::paintGlyph(pixmap, textIcon,
                         palette.color(QPalette::Active, QPalette::HighlightedText), font);
    pressedIcon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);

    button->setIcon(icon);
}

void TextIconButtonState::press(QAbstractButton *button)
{
    if (!textIcon.isEmpty())
        show(button, true);
}

void TextIconButtonState::release(QAbstractButton *button)
{
    if (!textIcon.isEmpty())
        show(button, false);
}

void TextIconButtonState::move(QAbstractButton *button)
{
    if (!textIcon.isEmpty() && button->isDown() != pressed)
        show(button, button->isDown());
}

void TextIconButtonState::show(QAbstractButton *button, bool down)
{
    pressed = down;
    button->setIcon(down ? pressedIcon : icon);
}
