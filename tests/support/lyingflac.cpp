#include "lyingflac.h"

namespace {

constexpr quint64 sampleRate = 8000;

// The marker, then the only (last) metadata block: STREAMINFO, 34 bytes, of 16-bit mono
// sound at sampleRate, without the sizes of its frames or an MD5 signature.
QByteArray streamHeader(quint16 blockSize, quint64 samples)
{
    QByteArray bytes("fLaC\x80\x00\x00\x22", 8);
    bytes += char(blockSize >> 8);
    bytes += char(blockSize);
    bytes += char(blockSize >> 8);
    bytes += char(blockSize);
    bytes += QByteArray(6, '\0');
    // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of samples.
    const quint64 packed = (sampleRate << 44) | (quint64(0) << 41) | (quint64(15) << 36)
        | (samples & ((quint64(1) << 36) - 1));
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char(packed >> shift);
    bytes += QByteArray(16, '\0');
    return bytes;
}

// FLAC's checksums: CRC-8 (x^8 + x^2 + x + 1) and CRC-16 (x^16 + x^15 + x^2 + 1).
template<typename Sum> Sum crc(const QByteArray &bytes, Sum polynomial)
{
    constexpr int bits = sizeof(Sum) * 8;
    Sum sum = 0;
    for (const char byte : bytes) {
        sum ^= Sum(quint8(byte)) << (bits - 8);
        for (int bit = 0; bit < 8; ++bit)
            sum = (sum & (Sum(1) << (bits - 1))) ? Sum((sum << 1) ^ polynomial) : Sum(sum << 1);
    }
    return sum;
}

// A frame number as FLAC codes it, in the manner of UTF-8.
QByteArray frameNumber(quint32 number)
{
    if (number < 0x80)
        return QByteArray(1, char(number));
    QByteArray tail;
    quint32 rest = number;
    int free = 6;
    while (rest >= (1u << free)) {
        tail.prepend(char(0x80 | (rest & 0x3f)));
        rest >>= 6;
        --free;
    }
    const quint8 lead = quint8(0xff << (free + 1));
    return char(lead | rest) + tail;
}

} // namespace

QByteArray velkaron::test::lyingFlac()
{
    return streamHeader(4096, (quint64(1) << 36) - 1);
}

QByteArray velkaron::test::selfConcat(const QString &name)
{
    QByteArray list = "ffconcat version 1.0\n";
    const QByteArray comment = "# " + QByteArray(61, 'x') + '\n';
    for (int line = 0; line < 16384; ++line)
        list += comment;
    return list + "file " + name.toUtf8() + '\n';
}

QByteArray velkaron::test::silentFlac(int seconds)
{
    constexpr quint32 blockSize = 57600;
    const quint64 samples = quint64(seconds) * sampleRate;
    QByteArray bytes = streamHeader(blockSize, samples);
    quint32 number = 0;
    for (quint64 done = 0; done < samples; done += blockSize, ++number) {
        const quint32 block = quint32(qMin<quint64>(blockSize, samples - done));
        // Fixed block sizes; the size follows as 16 bits, 8000 Hz, mono, 16 bits a sample.
        QByteArray frame = QByteArray::fromHex("fff87408") + frameNumber(number);
        frame += char((block - 1) >> 8);
        frame += char(block - 1);
        frame += char(crc<quint8>(frame, 0x07));
        // One subframe: constant, the value 0.
        frame += QByteArray(3, '\0');
        const quint16 sum = crc<quint16>(frame, 0x8005);
        frame += char(sum >> 8);
        frame += char(sum);
        bytes += frame;
    }
    return bytes;
}
