#pragma once

#include "textranges.h"

#include <QStringView>

namespace kandril {

// The places of the text that hold the passwords of its URIs and the values of their secret
// query parameters, read forwards once, one part of one URI at a time (passwordforms.h says
// which forms and how each is read).
TextRanges uriPasswords(QStringView text);

} // namespace kandril
