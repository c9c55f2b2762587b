#pragma once

#include <QTextStream>

class PluginInterface;

namespace kandril {
class Kandril;
}

namespace host {

/*
 * The robot commands of the sample web application, on a page that is connected, with the
 * plugin's requests recorded and answered on the robot's side of the stand-ins: the host
 * publishes where the known visitor of the robot events (webapplicationscene.h) is on the
 * camera picture, which it has too; the page shows the picture and touches the face, starts
 * an interaction, drives to a point, starts a script, places a SIP call and hangs up, sets and
 * reads the volume (the host puts the level back afterwards), plays a sound of the robot's
 * music folder to its end, records 2 s, sets the language, ends the robot's replica, calls the
 * operator and ends the interaction.
 * Each request the plugin makes is printed, one a line ("robot request: ..."), and what the
 * page shows at the end.
 *
 * False when a step did not come about in time.
 */
bool playRobotCommands(kandril::Kandril &widget, PluginInterface &plugin, QTextStream &out);

} // namespace host
