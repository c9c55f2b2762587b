#pragma once

#include "velkaron_export.h"

/*
 * Levels of the robot's loudspeaker and microphone on the sound server, in percent of the
 * server's normal volume (values above 100 amplify).
 *
 * The loudspeaker is the sink named by VELKARON_SINK_DEFAULT, the microphone the source named
 * by VELKARON_SOURCE_DEFAULT; when the variable is unset, empty or names no device, the
 * server's default sink or source. Each call re-reads the variable, opens its own connection
 * and blocks its caller until the server has answered, for soundServerTimeLimitMs at the
 * most. Nothing is thrown out of them and nothing is logged: when the server or the device
 * cannot be reached, or the server does not answer in time, a setter changes nothing (or
 * what the server did before the time was up) and a getter returns -1, which callers treat
 * as an unknown level.
 */
namespace velkaron {

// How long one volume call may wait for the sound server, connection included.
constexpr int soundServerTimeLimitMs = 2000;

VELKARON_EXPORT int getSoundVolume();
// Sets every channel of the sink to the level; negative levels count as 0.
VELKARON_EXPORT void setSoundVolume(const int &percent);
// The mute switch is independent of the level: a muted device keeps and reports its level.
VELKARON_EXPORT void setSoundMute(const bool &mute);

VELKARON_EXPORT int getMicVolume();
VELKARON_EXPORT void setMicVolume(const int &percent);
VELKARON_EXPORT void setMicMute(const bool &mute);

} // namespace velkaron
