#pragma once

#include <QTextStream>

#include <functional>

class VelkaronDialogModule;

namespace host {

/*
 * Start-up step 4: the dialogue module with the stand-ins of the robot's speech, answer base,
 * users database and macros replacer, its settings answered from the robot database's
 * parameters (the defaults for keys not stored there). It prints a short conversation as it
 * happens: start, spoken results, the query and the answer base's answer, the speech; then a
 * question asked on screen by the default question handler, saved as a PNG picture in the
 * robot's home, the answer tapped and the query it makes; and stop. False when the exchange
 * did not come about.
 *
 * Then, when given, `next` runs the next start-up steps with the stopped module, still on the
 * robot's side of the stand-ins; false from it is false from the step.
 */
bool runDialogueStep(
    QTextStream &out, const std::function<bool(VelkaronDialogModule &module)> &next = nullptr);

} // namespace host
