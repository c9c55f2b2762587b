#include "lyingflac.h"

QByteArray velkaron::test::lyingFlac()
{
    // The marker, then the only (last) metadata block: STREAMINFO, 34 bytes.
    QByteArray bytes("fLaC\x80\x00\x00\x22", 8);
    // Blocks of 4096 samples; the smallest and largest frame sizes unknown.
    bytes += QByteArray::fromHex("10001000000000000000");
    // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of samples.
    const quint64 packed = (quint64(8000) << 44) | (quint64(0) << 41) | (quint64(15) << 36)
        | ((quint64(1) << 36) - 1);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char(packed >> shift);
    // No MD5 signature.
    bytes += QByteArray(16, '\0');
    return bytes;
}

QByteArray velkaron::test::selfConcat(const QString &name)
{
    QByteArray list = "ffconcat version 1.0\n";
    const QByteArray comment = "# " + QByteArray(61, 'x') + '\n';
    for (int line = 0; line < 16384; ++line)
        list += comment;
    return list + "file " + name.toUtf8() + '\n';
}
