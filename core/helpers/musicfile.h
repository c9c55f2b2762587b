#pragma once

#include "velkaron_export.h"

#include <QFile>
#include <QString>

#include <memory>

namespace velkaron {

/*
 * The file of the music folder that a sound name stands for, as the robot plays it for a
 * "play" action: a plain relative name (no absolute path, no address) that stays inside the
 * folder once cleaned and names a regular file there. Anything else gives an empty text,
 * with the reason in `refusal`.
 */
VELKARON_EXPORT QString musicFile(const QString &name, QString *refusal = nullptr);

/*
 * That file opened read-only, for a player to read from: opened without waiting for a writer
 * and checked as opened, so that a pipe or folder put in its place after the check is refused
 * instead of blocking the caller. Null, with the reason in `refusal`, when refused.
 */
VELKARON_EXPORT std::unique_ptr<QFile> openMusicFile(
    const QString &name, QString *refusal = nullptr);

} // namespace velkaron
