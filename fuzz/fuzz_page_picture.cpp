// A picture from the page as arbitrary bytes: its structure checked, and decoded as the
// format the check names when it admits it. Invariants: a decodable picture names one of the
// four formats and no refusal; a refused one names a refusal and no format; what is admitted
// decodes to at most maximumPicturePixels, within the fuzzer's time and memory limits.

#include "fuzzsupport.h"

#include <kandril/pagepicture.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

using kandril::PictureCheck;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    velkaron::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const PictureCheck picture = kandril::checkPicture(buffer);
    switch (picture.verdict) {
    case PictureCheck::NoPicture:
        check(picture.format.isEmpty() && picture.refusal.isEmpty());
        return 0;
    case PictureCheck::Refused:
        check(picture.format.isEmpty() && !picture.refusal.isEmpty());
        return 0;
    case PictureCheck::Decodable:
        check(picture.refusal.isEmpty()
            && QByteArrayList({"png", "jpeg", "gif", "bmp"}).contains(picture.format));
        break;
    }
    check(buffer.seek(0));
    QImageReader reader(&buffer, picture.format);
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    check(qint64(image.width()) * image.height() <= kandril::maximumPicturePixels);
    return 0;
}
