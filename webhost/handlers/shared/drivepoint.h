#pragma once

#include <QVariant>

#include <optional>

namespace kandril {

/*
 * The navigation point a page names to drive to: a whole number from 0 to 65535, read as
 * wholeNumber reads the page's numbers. Nothing for anything else, so that the robot never
 * drives to a point the page did not name.
 */
std::optional<unsigned short> drivePoint(const QVariant &point);

} // namespace kandril
