#pragma once

#include <QVarLengthArray>

#include <utility>

namespace kandril {

// Places of a text, as [first, last), in order and never overlapping. Most texts have none or
// one: a short text's places cost no allocation.
using TextRanges = QVarLengthArray<std::pair<int, int>, 4>;

} // namespace kandril
