#include "testpictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace velkaron::test {

QByteArray pngChunk(const char type[4], const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
        crc.data());
    return chunk + crc;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray filledPng(const QColor &colour, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return pngOf(image);
}

QByteArray pngOfBytes(qint64 bytes)
{
    const int width = 512;
    // A row's pixels and filter byte; a hundredth left for the format's own bytes.
    int rows = int((bytes - 1024) * 99 / 100 / (1 + 3 * width));
    for (; rows > 0; rows -= std::max(1, rows / 100)) {
        QImage image(width, rows, QImage::Format_RGB32);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(image.bits()),
            qsizetype(image.sizeInBytes() / sizeof(quint32)));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 100);
        if (png.size() <= bytes)
            return png + QByteArray(int(bytes - png.size()), '\0');
    }
    return QByteArray();
}

QByteArray blankPng(const QSize &size)
{
    if (size.width() <= 0 || size.height() <= 0 || size.width() >= (1 << 30))
        return QByteArray();
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 0; // grey

    // Each row: the filter byte "none" and its black pixels.
    std::vector<Bytef> row(size_t(size.width()) + 1, 0);
    std::vector<Bytef> out(64 * 1024);
    QByteArray compressed;
    z_stream stream {};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    for (int y = 0; y < size.height(); ++y) {
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == size.height() ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.append(
                reinterpret_cast<const char *>(out.data()), int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);

    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", compressed) + pngChunk("IEND", QByteArray());
}

QImage dataUrlPicture(const QString &url)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!url.startsWith(prefix))
        return {};
    const QByteArray bytes = QByteArray::fromBase64(url.mid(prefix.size()).toLatin1());
    return bytes.startsWith("\x89PNG") ? QImage::fromData(bytes, "PNG") : QImage();
}

QByteArray bmpHeader(const QSize &size)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 rowBytes = (quint32(size.width()) * 3 + 3) & ~3u;
    // File header: its type, the file's size as declared, two reserved words, the offset of
    // the pixels.
    out.writeRawData("BM", 2);
    out << quint32(54 + rowBytes * quint32(size.height())) << quint16(0) << quint16(0)
        << quint32(54);
    // Information header: its size, width, height, one plane, 24 bits, no compression, the
    // pixels' size, resolution, and no palette.
    out << quint32(40) << qint32(size.width()) << qint32(size.height()) << quint16(1) << quint16(24)
        << quint32(0) << quint32(rowBytes * quint32(size.height())) << qint32(2835) << qint32(2835)
        << quint32(0) << quint32(0);
    return bytes;
}

QByteArray withPngChunks(const QByteArray &png, const QByteArray &chunks)
{
    // The signature, then the header chunk of 13 bytes with its length, type and CRC.
    const int afterHeader = 8 + 12 + 13;
    return png.left(afterHeader) + chunks + png.mid(afterHeader);
}

QByteArray compressedTextChunk(int size)
{
    const QByteArray text(size, 'a');
    uLongf length = compressBound(uLong(text.size()));
    QByteArray compressed(int(length), '\0');
    compress2(reinterpret_cast<Bytef *>(compressed.data()), &length,
        reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()), Z_BEST_COMPRESSION);
    compressed.truncate(int(length));
    // The keyword, its end, the method (0, deflate), the compressed text.
    return pngChunk("zTXt", QByteArray("Comment") + '\0' + '\0' + compressed);
}

QByteArray jpegOf(const QImage &image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray withRepeatedLastScan(const QByteArray &jpeg, int count)
{
    // No scan's data holds 0xFF 0xDA: a 0xFF there is followed by 0 or a restart marker.
    const int scan = jpeg.lastIndexOf("\xff\xda");
    const int end = jpeg.size() - 2;
    return jpeg.left(end) + jpeg.mid(scan, end - scan).repeated(count) + jpeg.mid(end);
}

QByteArray jpegSegment(int marker, const QByteArray &data)
{
    QByteArray segment(4, '\0');
    segment[0] = char(0xFF);
    segment[1] = char(marker);
    qToBigEndian<quint16>(quint16(data.size() + 2), segment.data() + 2);
    return segment + data;
}

QByteArray withJpegSegments(const QByteArray &jpeg, const QByteArray &segments)
{
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray blankGif(const QSize &screen, const QSize &frame, const QPoint &place)
{
    // LZW codes of 2 bits a pixel (clear 4, end 5, the first new code 6): after the first
    // code, each one stands for the longest run of black known, which makes a code for a run
    // one longer, until the table holds 4096 codes.
    const int clear = 4;
    const int end = 5;
    std::vector<int> codes {clear};
    std::vector<int> runCode {0, 0}; // the code of a run of each length
    int next = 6;
    qint64 left = qint64(frame.width()) * frame.height();
    while (left > 0) {
        const int longest = int(runCode.size()) - 1;
        const int length = int(std::min<qint64>(longest, left));
        codes.push_back(runCode[size_t(length)]);
        left -= length;
        if (next < 4096 && length == longest)
            runCode.push_back(next++);
    }
    codes.push_back(end);

    // Packed from the lowest bit; the width grows as the decoder's table does, from the
    // second code after the clear on.
    QByteArray data;
    quint32 bits = 0;
    int bitCount = 0;
    int width = 3;
    int table = 6;
    for (size_t i = 0; i < codes.size(); ++i) {
        bits |= quint32(codes[i]) << bitCount;
        bitCount += width;
        for (; bitCount >= 8; bitCount -= 8, bits >>= 8)
            data.append(char(bits & 0xFF));
        if (i >= 2 && table < 4096 && ++table == (1 << width) && width < 12)
            ++width;
    }
    if (bitCount > 0)
        data.append(char(bits & 0xFF));

    QByteArray gif("GIF89a");
    QDataStream out(&gif, QIODevice::WriteOnly | QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    // The screen with a table of four colours, black first.
    out << quint16(screen.width()) << quint16(screen.height()) << quint8(0x81) << quint8(0)
        << quint8(0);
    out.writeRawData("\0\0\0\xff\xff\xff\0\0\0\0\0\0", 12);
    // The frame: place, size, no table of its own, 2 bits a code, its data in blocks.
    out << quint8(0x2C) << quint16(place.x()) << quint16(place.y()) << quint16(frame.width())
        << quint16(frame.height()) << quint8(0) << quint8(2);
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out << quint8(block.size());
        out.writeRawData(block.constData(), block.size());
    }
    out << quint8(0) << quint8(0x3B);
    return gif;
}

QByteArray withGifComment(const QByteArray &gif, int size)
{
    QByteArray comment("\x21\xfe");
    for (int left = size; left > 0; left -= 255) {
        const int block = std::min(left, 255);
        comment += char(block) + QByteArray(block, 'c');
    }
    comment += '\0';
    return gif.left(gif.size() - 1) + comment + gif.right(1);
}

} // namespace velkaron::test
