#pragma once

#include <QTextStream>

class VelkaronDialogModule;

namespace kandril {
class Kandril;
}

namespace host {

/*
 * Robot events for a web application whose page is connected, as a host passes them on: a
 * known visitor, the greeting, the robot's replica starting and finishing, the faces in
 * front of the robot and an answer of the answer base; then the dialogue module, started in
 * an interaction, has a question with two answers asked through the page question handler
 * installed in it, which the page answers by a scripted tap. Prints the answer that reached
 * the module and what the page shows.
 *
 * False when the page did not show the events, or the answer did not reach the module, in
 * time.
 */
bool playRobotEvents(kandril::Kandril &widget, VelkaronDialogModule &module, QTextStream &out);

} // namespace host
