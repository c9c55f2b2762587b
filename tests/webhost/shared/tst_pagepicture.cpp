/*
 * Runs kandril::checkPicture on crafted byte streams and checks the verdict it reaches for each
 * one. The streams are PNG, JPEG, GIF and BMP pictures built with the testpictures helpers: some
 * are sound, some grow past a pixel, extra-byte, segment or scan bound, some are cut short, and
 * some are formats the check does not take. verdicts_data pairs each stream with its expected
 * verdict and with either the format name or a word its refusal must contain, and verdicts runs
 * the check through a QBuffer. The second pair of slots rewinds each admitted stream and hands it
 * to a QImageReader fixed to the reported format, so any name the check returns must be one Qt
 * decodes as given.
 */
#include "pagepicture.h"
#include "testpictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

using kandril::PictureCheck;
using namespace velkaron::test;

// Lets Verdict be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(PictureCheck::Verdict)

namespace {

QImage filled(const QSize &size, const QColor &colour)
{
    // Format_RGB32 has no alpha, so every encoding made from the filled picture is opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so once save returns, the encoded picture is already
    // in the array returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

/*
 * The structure of pictures from outside, judged before anything decodes them: the pixels
 * they declare, a PNG's compressed text, a JPEG's segments and scans, a GIF's frames and
 * comments; the four formats of a page's pictures and nothing else.
 */
class tst_PagePicture : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void decodableOnesDecodeAsTheirFormat_data();
    void decodableOnesDecodeAsTheirFormat();
};

void tst_PagePicture::verdicts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureCheck::Verdict>("verdict");
    // The format of a decodable one; a word of the refusal of a refused one.
    QTest::addColumn<QString>("told");

    const auto ok = PictureCheck::Decodable;
    const auto refused = PictureCheck::Refused;
    const auto none = PictureCheck::NoPicture;
    // Refusals for pixels or extra bytes are expected to quote the bound's own number, so these
    // texts are the words looked for in them.
    const QByteArray pixels = QByteArray::number(kandril::maximumPicturePixels);
    const QByteArray extra = QByteArray::number(kandril::maximumPictureExtraBytes);
    const qint64 width = 3840;
    // The height is the bound divided by 3840, and the comparison below proves the division exact.
    // Width by height is then the bound to the pixel, and one more row lies 3840 pixels past it.
    const int height = int(kandril::maximumPicturePixels / width);
    QCOMPARE(width * height, kandril::maximumPicturePixels);
    const QByteArray png = filledPng(Qt::green, QSize(64, 48));

    QTest::newRow("PNG") << png << ok << "png";
    QTest::newRow("PNG at the bound") << blankPng(QSize(width, height)) << ok << "png";
    QTest::newRow("PNG one row beyond")
        << blankPng(QSize(width, height + 1)) << refused << QString(pixels);
    QTest::newRow("PNG declaring 20000 x 20000")
        << blankPng(QSize(20000, 20000)) << refused << QString(pixels);
    QTest::newRow("PNG declaring 4294967295 x 4294967295") << [&] {
        // The width and height after the signature, the header's length and type.
        QByteArray bytes = png;
        // Offset 16 is 8 signature bytes plus 4 of length and 4 of type. The 8 bytes replaced are
        // both 32-bit sides, each set to its largest unsigned value.
        bytes.replace(16, 8, QByteArray(8, '\xff'));
        return bytes;
    }() << refused << QString(pixels);
    QTest::newRow("PNG with a short text")
        << withPngChunks(png, pngChunk("tEXt", QByteArray("Title\0Ticket 42", 15))) << ok << "png";
    // compressedTextChunk's argument is what the text inflates to: 3000 and 20000 bytes here,
    // admitted together.
    QTest::newRow("PNG with compressed texts within the bound")
        << withPngChunks(png, compressedTextChunk(3000) + compressedTextChunk(20000)) << ok
        << "png";
    // The refusal comes from what the texts inflate to, not from the few compressed bytes they
    // take in the file.
    QTest::newRow("PNG with 100 texts inflating to 7.9 MB each") << withPngChunks(png,
        compressedTextChunk(7900000).repeated(100)) << refused << QString(extra);
    // A single text inflating to the bound itself is already refused.
    QTest::newRow("PNG with one text inflating past the bound")
        << withPngChunks(png, compressedTextChunk(int(kandril::maximumPictureExtraBytes)))
        << refused << QString(extra);
    QTest::newRow("PNG with plain text past the bound")
        << withPngChunks(png, pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(70000, 't')))
        << refused << QString(extra);
    // Unknown chunks are refused too: here 1000 chunks of 100 data bytes each, none of them
    // compressed.
    QTest::newRow("PNG with many small unknown chunks")
        << withPngChunks(png, pngChunk("zzZz", QByteArray(100, 'u')).repeated(1000)) << refused
        << QString(extra);
    // After the keyword come compression flag 1, method 0, language "en" and an empty translated
    // keyword. qCompress puts a 4-byte length first, which mid(4) drops to leave a zlib stream
    // that inflates to a million bytes.
    QTest::newRow("PNG with a compressed international text") << withPngChunks(png,
        pngChunk("iTXt",
            QByteArray("Comment\0\1\0en\0\0", 14) + qCompress(QByteArray(1000000, 'i')).mid(4)))
                                                              << refused << QString(extra);
    // 33 bytes are the signature and the whole header chunk (4 length, 4 type, 13 data, 4 CRC).
    // The inserted chunk's length has its top bit set, above the 2^31 − 1 that PNG allows.
    QTest::newRow("PNG with a chunk longer than the format allows")
        << png.left(33) + QByteArray("\x80\0\0\0IDAT", 8) + png.mid(33) << refused << "broken";
    // 20 bytes stop after the width, before the height and the rest of the header.
    QTest::newRow("PNG cut in its header") << png.left(20) << refused << "broken";
    // A text chunk is put between the signature and the header, where the header must come first.
    QTest::newRow("PNG not starting with its header")
        << png.left(8) + pngChunk("tEXt", "a\0b") + png.mid(8) << refused << "broken";

    const QImage photo = filled(QSize(320, 240), Qt::red);
    const QByteArray jpeg = jpegOf(photo);
    QTest::newRow("JPEG") << jpeg << ok << "jpeg";
    // The true argument asks for a progressive encoding, whose several scans the scan bound below
    // counts.
    QTest::newRow("JPEG, progressive") << jpegOf(photo, true) << ok << "jpeg";
    // 6 + 65000 bytes plus the 2-byte length fit the 65535 a segment's length can hold, and one
    // such segment is admitted.
    QTest::newRow("JPEG with an Exif segment of 64 KiB") << withJpegSegments(
        jpeg, jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + QByteArray(65000, 'e')))
                                                         << ok << "jpeg";
    // Five comments of 65000 bytes, 325000 in all, are refused with a message naming the JPEG
    // segment bound rather than the extra-byte bound.
    QTest::newRow("JPEG with comments past the bound")
        << withJpegSegments(jpeg, jpegSegment(0xFE, QByteArray(65000, 'c')).repeated(5)) << refused
        << QString::number(kandril::maximumJpegSegmentBytes);
    // The file stays well formed with its last scan repeated 2000 times; the refusal quotes
    // maximumJpegScans.
    QTest::newRow("JPEG in 2000 more scans") << withRepeatedLastScan(
        jpegOf(photo, true), 2000) << refused << QString::number(kandril::maximumJpegScans);
    // A frame: its precision, height, width and components, each with its sampling and table.
    const QByteArray frame16000 = jpegSegment(
        0xC0, QByteArray("\x08\x3e\x80\x3e\x80\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 15));
    QTest::newRow("JPEG declaring 16000 x 16000 in its first frame")
        << withJpegSegments(jpeg, frame16000) << refused << QString(pixels);
    QTest::newRow("JPEG of 5 colour components") << [&] {
        QByteArray bytes = jpeg;
        // The +9 passes the 2-byte marker, the 2-byte length, the precision and the 2-byte height
        // and width to reach the component count, which is set to 5 while the component entries
        // stay as they were.
        bytes[bytes.indexOf("\xff\xc0") + 9] = 5;
        return bytes;
    }() << refused << "components";
    // This frame segment holds the precision and only part of the height, too few bytes for a
    // frame.
    QTest::newRow("JPEG whose frame is shorter than its size")
        << withJpegSegments(jpeg, jpegSegment(0xC0, QByteArray("\x08\x00\x10", 3))) << refused
        << "broken";
    // Its length field says 1, less than the 2 bytes the length field itself takes.
    QTest::newRow("JPEG with a segment shorter than its length")
        << withJpegSegments(jpeg, QByteArray("\xff\xe1\x00\x01", 4)) << refused << "broken";
    QTest::newRow("JPEG declaring 16000 x 16000") << [&] {
        // The height and width of its frame, after the precision.
        QByteArray bytes = jpeg;
        // The +5 passes the marker, the length and the precision to reach the height.
        const int frame = bytes.indexOf("\xff\xc0") + 5;
        bytes.replace(frame, 4, QByteArray("\x3e\x80\x3e\x80", 4));
        return bytes;
    }() << refused << QString(pixels);

    const QByteArray gif = blankGif(QSize(64, 48), QSize(64, 48));
    QTest::newRow("GIF") << gif << ok << "gif";
    // The frame is 20000 by 20000 on a 1 by 1 screen, and it is the frame's size that gets it
    // refused.
    QTest::newRow("GIF whose frame reaches past a small screen")
        << blankGif(QSize(1, 1), QSize(20000, 20000)) << refused << QString(pixels);
    // A frame at the bound is decoded at its place: the screen's pixels before it count too.
    QTest::newRow("GIF of the largest frame beside a 1 x 1 screen")
        << blankGif(QSize(1, 1), QSize(width, height), QPoint(1, 0)) << refused << QString(pixels);
    QTest::newRow("GIF of the largest frame below a 1 x 1 screen")
        << blankGif(QSize(1, 1), QSize(width, height), QPoint(0, 1)) << refused << QString(pixels);
    QTest::newRow("GIF of the largest frame at the screen's corner")
        << blankGif(QSize(1, 1), QSize(width, height)) << ok << "gif";
    // 10 bytes end inside the screen descriptor, which follows the 6-byte signature and ends at
    // byte 13.
    QTest::newRow("GIF cut in its screen") << gif.left(10) << refused << "broken";
    // 16 bytes end just past the screen descriptor, inside the colour table that follows it.
    QTest::newRow("GIF cut in its colour table") << gif.left(16) << refused << "broken";
    QTest::newRow("GIF with a comment") << withGifComment(gif, 2000) << ok << "gif";
    // A GIF comment is held to the same extra-byte bound as PNG text: 2000 bytes pass, 70000 do
    // not.
    QTest::newRow("GIF with a comment past the bound")
        << withGifComment(gif, 70000) << refused << QString(extra);

    QTest::newRow("BMP") << encoded(photo, "BMP") << ok << "bmp";
    QTest::newRow("BMP stored from the top") << [&] {
        QByteArray bytes = encoded(photo, "BMP");
        // Offset 22 is the height in the info header after the 14-byte file header. A negative
        // height stores the rows from the top, and the check still admits the file.
        qToLittleEndian<qint32>(-photo.height(), bytes.data() + 22);
        return bytes;
    }() << ok << "bmp";
    QTest::newRow("BMP cut in its header") << encoded(photo, "BMP").left(20) << refused << "broken";
    QTest::newRow("BMP declaring 16000 x 16000")
        << bmpHeader(QSize(16000, 16000)) << refused << QString(pixels);
    // A zero width is refused with a word about size, not with the pixel bound.
    QTest::newRow("BMP declaring no width") << bmpHeader(QSize(0, 10)) << refused << "size";

    // Formats other than the four, and empty input, get NoPicture rather than Refused; their told
    // stays empty and is never checked.
    QTest::newRow("a drawing") << QByteArray(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
        "height=\"10\"><rect width=\"10\" height=\"10\"/></svg>")
                               << none << QString();
    QTest::newRow("an icon") << encoded(photo, "ICO") << none << QString();
    QTest::newRow("a pixmap") << encoded(photo, "PPM") << none << QString();
    QTest::newRow("text") << QByteArray("plain text") << none << QString();
    QTest::newRow("nothing") << QByteArray() << none << QString();
}

// Told from the structure alone: the bombs among them would take seconds or gigabytes to
// decode.
void tst_PagePicture::verdicts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PictureCheck::Verdict, verdict);
    QFETCH(QString, told);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const PictureCheck check = kandril::checkPicture(buffer);
    // On a wrong verdict the refusal text is printed to explain it.
    QVERIFY2(check.verdict == verdict, qPrintable(check.refusal));
    if (verdict == PictureCheck::Decodable) {
        // The format is compared as a Latin-1 name, and a decodable picture carries no refusal.
        QCOMPARE(QString::fromLatin1(check.format), told);
        QVERIFY(check.refusal.isEmpty());
    } else if (verdict == PictureCheck::Refused) {
        // The refusal only needs to contain the expected word, such as the bound's number or
        // "broken".
        QVERIFY2(check.refusal.contains(told), qPrintable(check.refusal));
    }
}

void tst_PagePicture::decodableOnesDecodeAsTheirFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");

    const QImage photo = filled(QSize(40, 30), Qt::red);
    // Small, sound pictures like admitted rows above; size is what Qt's reader must produce from
    // each one.
    QTest::newRow("PNG with a short text")
        << withPngChunks(pngOf(photo), pngChunk("tEXt", QByteArray("Title\0Ticket", 12)))
        << QSize(40, 30);
    QTest::newRow("JPEG with an Exif segment") << withJpegSegments(
        jpegOf(photo), jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + QByteArray(500, 'e')))
                                               << QSize(40, 30);
    QTest::newRow("GIF") << withGifComment(blankGif(QSize(40, 30), QSize(40, 30)), 100)
                         << QSize(40, 30);
    QTest::newRow("BMP") << encoded(photo, "BMP") << QSize(40, 30);
}

// What the check admits is what Qt's reader of that format decodes.
void tst_PagePicture::decodableOnesDecodeAsTheirFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const PictureCheck check = kandril::checkPicture(buffer);
    QCOMPARE(check.verdict, PictureCheck::Decodable);
    // The check reads from the buffer, so it is rewound before the reader starts.
    QVERIFY(buffer.seek(0));
    QImageReader reader(&buffer, check.format);
    // Without detection the reader must use the reported format, so a name Qt does not know, or
    // the wrong one, fails the read.
    reader.setAutoDetectImageFormat(false);
    QCOMPARE(reader.read().size(), size);
}

QTEST_MAIN(tst_PagePicture)

#include "tst_pagepicture.moc"
