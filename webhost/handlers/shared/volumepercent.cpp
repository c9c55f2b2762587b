#include "volumepercent.h"

#include <QtMath>

namespace kandril {

int volumePercent(const QVariant &value)
{
    const double number = value.toDouble();
    // Not a number, too.
    if (!(number > 0))
        return 0;
    return number >= 100 ? 100 : qRound(number);
}

} // namespace kandril
