#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace velkaron::fuzz {

// Creates the application object the value types need (the offscreen platform, so no display
// is used) and silences Qt's messages: the parsers warn about every unknown keyword.
void initialize(int *argc, char ***argv);

// The input as text, decoded as UTF-8 the way pages and the answer base deliver it.
QString text(const std::uint8_t *data, std::size_t size);

} // namespace velkaron::fuzz
