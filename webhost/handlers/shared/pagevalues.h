#pragma once

#include "kandril_export.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <limits>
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
 * The picture as "data:image/png;base64," followed by its PNG bytes in base64 with padding
 * and no line breaks, written with Qt's PNG quality: 100 stores the pixels uncompressed,
 * lower ones compress them more and more slowly. A picture that cannot be written gives the
 * prefix alone; one whose PNG takes more than `maximumBytes` a null text, without holding
 * more than that. `pngBytes`, when given, gets how many bytes the PNG took, also beyond
 * `maximumBytes`.
 */
KANDRIL_EXPORT QString pngDataUrl(const QImage &picture, int quality = 100,
    qint64 maximumBytes = std::numeric_limits<qint64>::max(), qint64 *pngBytes = nullptr);

// How many bytes the picture takes as a PNG written with Qt's PNG quality, keeping none.
KANDRIL_EXPORT qint64 pngSize(const QImage &picture, int quality);

} // namespace kandril
