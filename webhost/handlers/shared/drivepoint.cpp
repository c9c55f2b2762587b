#include "drivepoint.h"

#include "pagevalues.h"

#include <limits>

std::optional<unsigned short> kandril::drivePoint(const QVariant &point)
{
    const std::optional<qint64> id
        = wholeNumber(point, 0, std::numeric_limits<unsigned short>::max());
    if (!id)
        return std::nullopt;
    return static_cast<unsigned short>(*id);
}
