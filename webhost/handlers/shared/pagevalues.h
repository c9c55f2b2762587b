#pragma once

#include "kandril_export.h"

#include <QImageReader>
#include <QJsonObject>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <optional>

/*
 * Readers and writers of values that several topic handlers exchange with the page.
 */
namespace kandril {

/*
 * A whole number the page named: a JSON number without a fraction (the page's numbers arrive
 * as double) or a text holding a whole number, within the 64-bit range; in-process messages
 * may carry integer types too. Anything else gives nothing, where Qt's conversions would give
 * 0: "abc", true, null, 1.5 and an empty text name no record.
 */
KANDRIL_EXPORT std::optional<qint64> wholeNumber(const QVariant &value);

/*
 * A whole number the page named within [minimum, maximum], or nothing.
 */
KANDRIL_EXPORT std::optional<qint64> wholeNumber(
    const QVariant &value, qint64 minimum, qint64 maximum);

/*
 * An attribute's value as a JSON object, as the page forms are read: a map (a JSON object
 * from the page) through the page protocol's converter; any other value gives an empty
 * object.
 */
KANDRIL_EXPORT QJsonObject jsonObject(const QVariant &value);

// The prefix of a PNG picture sent to the page as a data URL.
KANDRIL_EXPORT QString pngDataUrlPrefix();

/*
 * The picture as "data:image/png;base64," followed by its PNG bytes (quality 100) in base64
 * with padding and no line breaks. A picture that cannot be written gives the prefix alone.
 */
KANDRIL_EXPORT QString pngDataUrl(const QPixmap &picture);

/*
 * The most pixels a picture from the page, or one the page names, may have to be decoded: a
 * picture decodes to 4 bytes a pixel and goes back to the page as an uncompressed PNG in a
 * data URL, about 11 bytes a pixel, all within Qt's 2 GiB limit on one text. A picture takes
 * far fewer bytes than it declares, so its size is what is checked.
 */
constexpr qint64 maximumPicturePixels = 32'000'000;

/*
 * Whether the picture the reader is set on may be decoded: its header, read without decoding
 * the pixels, declares at most maximumPicturePixels. A picture whose header tells no size is
 * refused too; content that is no picture the reader knows passes, as nothing can decode it.
 * The reason of a refusal in `refusal`.
 */
KANDRIL_EXPORT bool mayDecode(QImageReader &reader, QString *refusal = nullptr);

} // namespace kandril
