#pragma once

#include <QTextStream>

namespace host {

/*
 * After start-up step 4: a scene of the dialogue module with the robot's stand-ins, printed
 * as the module asks for things. An interaction starts, a known visitor and a new one come
 * into view, the robot greets them by name while a script of its greeting runs, asks on
 * screen whether it may help (the dialog saved as a PNG picture in the robot home) and
 * answers the tap, the faces leave and the interaction ends. False when the scene did not
 * come about.
 */
bool runDialogueScene(QTextStream &out);

} // namespace host
