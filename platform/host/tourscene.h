#pragma once

#include <QTextStream>

class PluginInterface;

namespace host {

/*
 * After the dialogue scene: a short simulated tour of the robot in automatic drive, with the
 * dialogue module, Greeting and RemoteControlService wired as a host wires them, the
 * stand-in navigation on the resources folder's "map.json" (a sample map is copied there
 * when there is none) and the running application's plugin. It prints the timeline as it
 * happens: the drive to the main point and its arrival replica, a visitor greeted with the
 * count and times of the meetings, the tour to the cafe with an obstacle on the way (pause,
 * "face", "act_down", the drive resumed), the operator's takeover and hand-back, a promo
 * picture shown and finished, and one weak-network phrase. False when the tour did not come
 * about.
 */
bool runTourScene(PluginInterface &plugin, QTextStream &out);

} // namespace host
