#pragma once

#include <QByteArray>
#include <QStringList>

namespace velkaron::test {

// Runs pactl against the tests' sound server; false when it fails. `output` gets its trimmed
// output.
bool pactl(const QStringList &arguments, QByteArray *output = nullptr);

} // namespace velkaron::test
