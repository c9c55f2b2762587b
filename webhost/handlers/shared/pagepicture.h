#pragma once

#include "kandril_export.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

/*
 * Pictures from the page, or named by it, judged from their own structure before anything
 * decodes them: reading a picture's header with Qt already costs what the picture hides
 * (libpng inflates every text chunk of a PNG to tell its size), so nothing of Qt reads it
 * first.
 *
 * Four formats are pictures here, those of a page's photos and tickets: PNG, JPEG, GIF and
 * BMP. Each is walked block by block, reading no pixel, and held to bounds on what makes its
 * decoding cost more than its bytes: its pixels, a PNG's compressed text, a JPEG's scans, a
 * GIF's frames. Qt's other formats (SVG, ICO, XPM, PBM and their kin) are no pictures on this
 * road: a drawing or an icon may hide bulk that no walk can vouch for, and no page needs
 * them.
 */
namespace kandril {

/*
 * The most pixels a picture may have, a 4K picture's (3840 x 2160), its frames included (a
 * GIF's frame may reach beyond its screen, and is decoded whole). Decoded, it takes 4 bytes a
 * pixel (8 for a 16-bit PNG, brought down to 8 bits a sample before it is written back).
 */
constexpr qint64 maximumPicturePixels = 3840 * 2160;

/*
 * The most bytes a picture the page loads may take as the PNG it gets back: Qt's web channel
 * carries the data URL to the page on the GUI thread, at about 0.2 s a MiB of PNG on a quiet
 * machine here and several times that with every core busy (bench/bench_pictureload). A photo
 * of 1920 x 1080 takes 2.5 to 3.5 MiB (one of 1280 x 720 under 2); noise, the worst a photo can
 * be, fills it at about 1.4 million pixels of 3 bytes.
 */
constexpr qint64 maximumLoadedPngBytes = 4 * 1024 * 1024;

/*
 * The most bytes a PNG's ancillary chunks (text, colour profile, Exif, unknown ones) may take,
 * each compressed one counted also inflated, and a GIF's extensions (comments, application
 * data) but the frames' timing.
 */
constexpr qint64 maximumPictureExtraBytes = 64 * 1024;

/*
 * The most bytes a JPEG's application and comment segments (Exif, colour profile, XMP,
 * comments) may take: they are stored as they are, and a photo's Exif alone may fill one
 * segment of 64 KiB.
 */
constexpr qint64 maximumJpegSegmentBytes = 4 * maximumPictureExtraBytes;

/*
 * The most scans a JPEG may have: each scan of a progressive JPEG goes over the whole picture
 * again, a few bytes each. Encoders write up to about 20.
 */
constexpr int maximumJpegScans = 64;

// What the structure of a picture from the page tells.
struct PictureCheck
{
    enum Verdict {
        // A picture of one of the four formats within every bound.
        Decodable,
        // Content that is none of the four formats: nothing decodes it.
        NoPicture,
        // A picture beyond a bound, or one whose structure is broken where it matters.
        Refused,
    };

    Verdict verdict = NoPicture;
    // Qt's name of the format, to decode a decodable picture with that format's reader
    // only: "png", "jpeg", "gif" or "bmp".
    QByteArray format;
    // Why the picture is refused.
    QString refusal;
};

/*
 * Walks the picture the device holds, from its start, without decoding it: the device is
 * read up to the picture's end (a JPEG's scans are read through), skipping the pixel data
 * of the other formats. The device is left anywhere.
 */
KANDRIL_EXPORT PictureCheck checkPicture(QIODevice &device);

} // namespace kandril
