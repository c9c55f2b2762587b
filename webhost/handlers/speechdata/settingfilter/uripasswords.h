#pragma once

#include <QStringView>

#include <utility>
#include <vector>

namespace kandril {

// Places of a text, as [first, last), in order and never overlapping.
using TextRanges = std::vector<std::pair<int, int>>;

// The places of the text that hold the passwords of its URIs and the values of their secret
// query parameters, read forwards once, one part of one URI at a time (passwordforms.h says
// which forms and how each is read).
TextRanges uriPasswords(QStringView text);

} // namespace kandril
