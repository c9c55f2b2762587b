#include "pagepicture.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kandril {

namespace {

// Reads a device forward through a buffer of its own; skips far ahead by seeking.
class StructureReader
{
public:
    explicit StructureReader(QIODevice &device)
        : m_device(device)
    { }

    // The next byte; -1 at the end.
    int byte()
    {
        if (m_next == m_end && !fill())
            return -1;
        return *m_next++;
    }

    // Exactly `size` bytes; false when the content ends first.
    bool read(uchar *data, qint64 size)
    {
        while (size > 0) {
            if (m_next == m_end && !fill())
                return false;
            const qint64 taken = std::min<qint64>(size, m_end - m_next);
            std::memcpy(data, m_next, size_t(taken));
            m_next += taken;
            data += taken;
            size -= taken;
        }
        return true;
    }

    QByteArray read(qint64 size)
    {
        QByteArray bytes(int(size), '\0');
        return read(reinterpret_cast<uchar *>(bytes.data()), size) ? bytes : QByteArray();
    }

    // Passes over `size` bytes; false when the content ends first.
    bool skip(qint64 size)
    {
        const qint64 buffered = std::min<qint64>(size, m_end - m_next);
        m_next += buffered;
        size -= buffered;
        if (size == 0)
            return true;
        const qint64 target = m_device.pos() + size;
        if (target > m_device.size() || !m_device.seek(target))
            return false;
        return true;
    }

    // Passes over bytes up to the next 0xFF, which is read; false at the end.
    bool skipToFF()
    {
        for (;;) {
            const auto *found
                = static_cast<const uchar *>(std::memchr(m_next, 0xFF, size_t(m_end - m_next)));
            if (found) {
                m_next = found + 1;
                return true;
            }
            m_next = m_end;
            if (!fill())
                return false;
        }
    }

private:
    bool fill()
    {
        const qint64 got = m_device.read(reinterpret_cast<char *>(m_buffer), sizeof m_buffer);
        m_next = m_buffer;
        m_end = m_buffer + std::max<qint64>(got, 0);
        return got > 0;
    }

    QIODevice &m_device;
    uchar m_buffer[64 * 1024];
    const uchar *m_next = m_buffer;
    const uchar *m_end = m_buffer;
};

PictureCheck refused(const QString &why)
{
    return PictureCheck {PictureCheck::Refused, QByteArray(), why};
}

// A picture of that format and size, when its size is told and within the bound.
PictureCheck sized(const char *format, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return refused(QStringLiteral("a picture that does not tell its size"));
    if (width > maximumPicturePixels / height)
        return refused(QStringLiteral("a picture of %1 x %2 pixels, more than %3")
                           .arg(width)
                           .arg(height)
                           .arg(maximumPicturePixels));
    return PictureCheck {PictureCheck::Decodable, QByteArray(format), QString()};
}

PictureCheck tooMuchExtra(const char *format, const char *what, qint64 limit)
{
    return refused(QStringLiteral("a %1 carrying more than %2 bytes of %3")
                       .arg(QLatin1String(format))
                       .arg(limit)
                       .arg(QLatin1String(what)));
}

PictureCheck broken(const char *format)
{
    return refused(QStringLiteral("a %1 whose structure is broken").arg(QLatin1String(format)));
}

// How many bytes the zlib stream inflates to, counted up to `limit` + 1 and no further.
qint64 inflatedSize(const QByteArray &stream, qint64 limit)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    Bytef out[16 * 1024];
    qint64 total = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= limit) {
        z.next_out = out;
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
        total += qint64(sizeof out - z.avail_out);
    }
    inflateEnd(&z);
    return std::min(total, limit + 1);
}

// Where the zlib stream of a compressed PNG chunk starts; -1 for a chunk stored plain, or
// one too broken for the decoder to inflate. zTXt and iCCP: a name, its end, the method;
// iTXt: a keyword, its end, the compression flag and method, a language tag and a translated
// keyword, each ended.
int compressedStart(const QByteArray &type, const QByteArray &data)
{
    const int nameEnd = data.indexOf('\0');
    if (nameEnd <= 0)
        return -1;
    if (type == "zTXt" || type == "iCCP")
        return nameEnd + 2;
    if (type != "iTXt" || data.size() < nameEnd + 3 || data.at(nameEnd + 1) != 1)
        return -1;
    const int languageEnd = data.indexOf('\0', nameEnd + 3);
    const int keywordEnd = languageEnd < 0 ? -1 : data.indexOf('\0', languageEnd + 1);
    return keywordEnd < 0 ? -1 : keywordEnd + 1;
}

// A signature, then chunks: a 4-byte length, a 4-byte type, the data and a CRC. The header
// comes first; a type starting in lower case is ancillary, which the decoder keeps or skips.
PictureCheck checkPng(StructureReader &in)
{
    in.skip(8);
    uchar header[8];
    uchar size[8];
    if (!in.read(header, 8) || qFromBigEndian<quint32>(header) != 13
        || std::memcmp(header + 4, "IHDR", 4) != 0 || !in.read(size, 8) || !in.skip(5 + 4))
        return broken("PNG");
    const qint64 width = qFromBigEndian<quint32>(size);
    const qint64 height = qFromBigEndian<quint32>(size + 4);

    qint64 extra = 0;
    while (in.read(header, 8)) {
        qint64 length = qFromBigEndian<quint32>(header);
        const QByteArray type(reinterpret_cast<const char *>(header + 4), 4);
        if (length > 0x7fffffff)
            return broken("PNG");
        if (type == "IEND")
            break;
        if (header[4] & 0x20) {
            extra += 12 + length;
            if (extra <= maximumPictureExtraBytes
                && (type == "zTXt" || type == "iCCP" || type == "iTXt")) {
                const QByteArray data = in.read(length);
                length = 0;
                const int start = compressedStart(type, data);
                if (start > 0 && start < data.size())
                    extra += inflatedSize(data.mid(start), maximumPictureExtraBytes - extra);
            }
            if (extra > maximumPictureExtraBytes)
                return tooMuchExtra(
                    "PNG", "text and other ancillary data", maximumPictureExtraBytes);
        }
        if (!in.skip(length + 4))
            break;
    }
    return sized("png", width, height);
}

bool isStartOfFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Segments, each a 0xFF, a marker and (but for a few markers) a 2-byte length counting itself;
// after a scan's header, its entropy-coded data up to the next marker, in which a 0xFF is
// followed by 0 or a restart marker.
PictureCheck checkJpeg(StructureReader &in)
{
    in.skip(2);
    qint64 width = 0;
    qint64 height = 0;
    qint64 segments = 0;
    int scans = 0;
    while (in.skipToFF()) {
        int marker = in.byte();
        while (marker == 0xFF)
            marker = in.byte();
        if (marker < 0 || marker == 0xD9)
            break;
        if (marker == 0 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        uchar lengthBytes[2];
        if (!in.read(lengthBytes, 2))
            break;
        const qint64 length = qFromBigEndian<quint16>(lengthBytes) - 2;
        if (length < 0)
            return broken("JPEG");
        if (isStartOfFrame(marker) && width == 0 && height == 0) {
            uchar frame[6];
            if (length < 6 || !in.read(frame, 6) || !in.skip(length - 6))
                return broken("JPEG");
            height = qFromBigEndian<quint16>(frame + 1);
            width = qFromBigEndian<quint16>(frame + 3);
            // Gray, colour, or CMYK; the format allows up to 255 components of a byte or two
            // a sample.
            if (frame[5] > 4)
                return refused(
                    QStringLiteral("a JPEG of %1 colour components, more than 4").arg(frame[5]));
            continue;
        }
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
            segments += length + 4;
            if (segments > maximumJpegSegmentBytes)
                return tooMuchExtra(
                    "JPEG", "application data and comments", maximumJpegSegmentBytes);
        } else if (marker == 0xDA) {
            if (++scans > maximumJpegScans)
                return refused(
                    QStringLiteral("a JPEG in more than %1 scans").arg(maximumJpegScans));
        }
        if (!in.skip(length))
            break;
    }
    return sized("jpeg", width, height);
}

// Data sub-blocks, each a length byte and that many bytes, ended by an empty one: their
// bytes, or -1 when the content ends first.
qint64 skipSubBlocks(StructureReader &in)
{
    qint64 total = 0;
    for (;;) {
        const int size = in.byte();
        if (size < 0)
            return -1;
        if (size == 0)
            return total;
        if (!in.skip(size))
            return -1;
        total += size;
    }
}

// The screen, with its colour table, then frames (0x2C) and extensions (0x21) up to the
// trailer (0x3B). Each frame is decoded over its own rectangle, however small the screen.
PictureCheck checkGif(StructureReader &in)
{
    uchar screen[13];
    if (!in.read(screen, 13))
        return broken("GIF");
    qint64 width = qFromLittleEndian<quint16>(screen + 6);
    qint64 height = qFromLittleEndian<quint16>(screen + 8);
    const auto colourTableSize
        = [](uchar flags) { return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0; };
    if (!in.skip(colourTableSize(screen[10])))
        return broken("GIF");
    qint64 extra = 0;
    for (;;) {
        const int block = in.byte();
        if (block == 0x2C) {
            uchar frame[9];
            if (!in.read(frame, 9) || !in.skip(colourTableSize(frame[8]) + 1))
                break;
            width = std::max<qint64>(
                width, qFromLittleEndian<quint16>(frame) + qFromLittleEndian<quint16>(frame + 4));
            height = std::max<qint64>(height,
                qFromLittleEndian<quint16>(frame + 2) + qFromLittleEndian<quint16>(frame + 6));
            if (skipSubBlocks(in) < 0)
                break;
        } else if (block == 0x21) {
            const int label = in.byte();
            const qint64 size = skipSubBlocks(in);
            if (size < 0)
                break;
            // The frames' timing (0xF9) is a few bytes each.
            if (label != 0xF9)
                extra += size + 3;
            if (extra > maximumPictureExtraBytes)
                return tooMuchExtra(
                    "GIF", "comments and application data", maximumPictureExtraBytes);
        } else {
            break;
        }
    }
    return sized("gif", width, height);
}

// A file header of 14 bytes, then an information header starting with its own size: the
// oldest one has 16-bit dimensions, the others 32-bit ones, the height negative for rows
// stored from the top.
PictureCheck checkBmp(StructureReader &in)
{
    uchar header[26];
    if (!in.read(header, 26))
        return broken("BMP");
    if (qFromLittleEndian<quint32>(header + 14) == 12)
        return sized("bmp", qFromLittleEndian<quint16>(header + 18),
            qFromLittleEndian<quint16>(header + 20));
    const qint64 height = qFromLittleEndian<qint32>(header + 22);
    return sized("bmp", qFromLittleEndian<qint32>(header + 18), height < 0 ? -height : height);
}

} // namespace

PictureCheck checkPicture(QIODevice &device)
{
    const QByteArray start = device.peek(8);
    StructureReader in(device);
    if (start.startsWith("\x89PNG\r\n\x1a\n"))
        return checkPng(in);
    if (start.startsWith("\xff\xd8\xff"))
        return checkJpeg(in);
    if (start.startsWith("GIF87a") || start.startsWith("GIF89a"))
        return checkGif(in);
    if (start.startsWith("BM"))
        return checkBmp(in);
    return PictureCheck();
}

} // namespace kandril
