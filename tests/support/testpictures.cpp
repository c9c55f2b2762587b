#include "testpictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace velkaron::test {

namespace {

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

} // namespace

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

} // namespace velkaron::test
