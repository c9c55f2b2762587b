/*
 * Turns glyphs of the icon font into pixmaps and icons, and picks a glyph for a file type.
 * paintGlyph clears and redraws a whole pixmap, so createIcon can reuse one pixmap for both of its
 * colours. getFileIcon tests a MIME type name first against exact names, then against substrings,
 * then against regular expressions, and falls back to the plain file glyph.
 */
#include "glyphicons.h"
#include "glyphpainting.h"
#include "glyphs.h"

#include <QMimeType>
#include <QPainter>
#include <QPixmap>
#include <QRegExp>

namespace velkaron {

QFont glyphFont(int pointSize)
{
    return QFont(QString::fromLatin1(glyph::fontFamily), pointSize, QFont::Light, false);
}

void paintGlyph(QPixmap &pixmap, const QString &glyph, const QColor &colour, const QFont &font)
{
    // Clearing matters because createIcon paints a second glyph on the same pixmap; without it the
    // first glyph would show through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(QPen(QBrush(colour), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
}

QString getFileIcon(const QMimeType &type)
{
    const QString name = type.name();
    if (name == QLatin1String("inode/directory"))
        return glyph::Folder;
    // A case-insensitive substring test, so image/ anywhere in the name matches, e.g. image/png.
    if (name.contains(QLatin1String("image/"), Qt::CaseInsensitive))
        return glyph::ImageFile;
    if (name.contains(QLatin1String("video/"), Qt::CaseInsensitive))
        return glyph::VideoFile;
    if (name.contains(QLatin1String("audio/"), Qt::CaseInsensitive))
        return glyph::AudioFile;
    if (name == QLatin1String("application/pdf"))
        return glyph::PdfFile;

    // Classic patterns, as the type tables were written for them: each "." matches any
    // character.
    static const struct
    {
        const char *pattern;
        QChar glyph;
    } officeTypes[] = {
        {"application/(msword|vnd.openxmlformats-officedocument.wordprocessingml.document)",
         glyph::WordFile},
        {"application/vnd.(ms-excel|openxmlformats-officedocument.spreadsheetml.sheet)",
         glyph::SpreadsheetFile},
        {"application/vnd.(ms-powerpoint|openxmlformats-officedocument.presentationml.presentation)",
         glyph::PresentationFile},
    };
    for (const auto &officeType : officeTypes) {
        // The pattern is unanchored, so indexIn finds it anywhere in the name; e.g.
        // application/vnd.ms-excel matches the second entry and gives the spreadsheet glyph.
        const QRegExp expression(QString::fromLatin1(officeType.pattern), Qt::CaseSensitive);
        if (expression.indexIn(name) >= 0)
            return officeType.glyph;
    }
    // Any type not matched above, e.g. text/plain, gets the plain file glyph.
    return glyph::File;
}

QIcon createIcon(const QString &glyph, const QColor &colour, const bool &withActive,
                 const QColor &activeColour)
{
    QIcon icon;
    QPixmap pixmap(glyphPixmapSize, glyphPixmapSize);
    const QFont font = glyphFont();

    paintGlyph(pixmap, glyph, colour, font);
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    if (withActive) {
        // Painting the pixmap again leaves the Normal pixmap already in the icon as it was, since
        // QPixmap is implicitly shared and the painter detaches it.
        paintGlyph(pixmap, glyph, activeColour, font);
        icon.addPixmap(pixmap, QIcon::Active, QIcon::Off);
    }
    return icon;
}

} // namespace velkaron
