#pragma once

#include "velkaron_export.h"

#include <QString>

namespace velkaron {

/*
 * The file of the music folder that a sound name stands for, as the robot plays it for a
 * "play" action: a plain relative name (no absolute path, no address) that stays inside the
 * folder once cleaned and names a regular file there. Anything else gives an empty text,
 * with the reason in `refusal`.
 */
VELKARON_EXPORT QString musicFile(const QString &name, QString *refusal = nullptr);

} // namespace velkaron
