#pragma once

#include "kandril_export.h"

#include <QVariant>

namespace kandril {

/*
 * A level the page set for the loudspeaker, the microphone or a player, in percent: the value
 * as a number (0 for one that is none), rounded and held to 0..100. The sound server would
 * amplify above 100.
 */
KANDRIL_EXPORT int volumePercent(const QVariant &value);

} // namespace kandril
