/*
 * Turns page values into numbers and pictures into data URLs. wholeNumber() turns a QVariant of a
 * numeric type, or a text of digits, into a qint64 without rounding. pngDataUrl() and pngSize()
 * encode a QImage as PNG into a BoundedBuffer, which counts every byte but keeps bytes only up to
 * a limit. The full size is therefore known even when the bytes are dropped.
 */
#include "pagevalues.h"

#include "pagejson.h"

#include <QBuffer>
#include <QRegularExpression>

#include <cmath>

namespace kandril {

namespace {

// Keeps at most `limit` bytes and drops the rest, counting every byte written. A write beyond
// is taken all the same: a picture's writer that fails a write leaves what it allocated behind.
class BoundedBuffer : public QBuffer
{
public:
    BoundedBuffer(QByteArray *bytes, qint64 limit)
        : QBuffer(bytes)
        , m_limit(limit)
    { }

    bool overflowed() const { return m_overflowed; }
    qint64 written() const { return m_written; }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        m_written += size;
        // Once one write overflows, every later write is dropped too, so the kept bytes never form
        // a PNG with a hole. With a limit of 100 and pos() at 90, a 20-byte write is over the 10
        // bytes left and is discarded.
        if (m_overflowed || size > m_limit - pos()) {
            m_overflowed = true;
            // Reporting the whole size as written lets the encoder go on, so m_written ends at the
            // PNG's full size.
            return size;
        }
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
    bool m_overflowed = false;
};

} // namespace

std::optional<qint64> wholeNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 2^63 itself is the first double outside the range.
        if (!std::isfinite(number) || std::trunc(number) != number
            || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return qint64(value.toULongLong());
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::QString: {
        // Only an optional sign and ASCII digits pass, so " 42", "1e3" and "4.0" are refused;
        // toLongLong() then refuses digits beyond the qint64 range.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString();
        if (!digits.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> wholeNumber(const QVariant &value, qint64 minimum, qint64 maximum)
{
    const std::optional<qint64> number = wholeNumber(value);
    // Both bounds are inclusive: with 0 and 255, 255 passes and 256 fails.
    if (!number || *number < minimum || *number > maximum)
        return std::nullopt;
    return number;
}

QJsonObject jsonObject(const QVariant &value)
{
    return pagejson::fromVariantMap(value.toMap());
}

QString pngDataUrlPrefix()
{
    return QStringLiteral("data:image/png;base64,");
}

QString pngDataUrl(const QImage &picture, int quality, qint64 maximumBytes, qint64 *pngBytes)
{
    QByteArray bytes;
    BoundedBuffer buffer(&bytes, maximumBytes);
    buffer.open(QIODevice::WriteOnly);
    // Whether the PNG fit is judged by the buffer, not by what the save returns.
    picture.save(&buffer, "PNG", quality);
    // The count is given even when the PNG is too large, so a caller learns how big it would have
    // been.
    if (pngBytes)
        *pngBytes = buffer.written();
    if (buffer.overflowed())
        return QString();
    return pngDataUrlPrefix() + QString::fromLatin1(bytes.toBase64());
}

qint64 pngSize(const QImage &picture, int quality)
{
    QByteArray bytes;
    // With a limit of 0 every write overflows, so no byte is kept and only the count is taken.
    BoundedBuffer buffer(&bytes, 0);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG", quality);
    return buffer.written();
}

} // namespace kandril
