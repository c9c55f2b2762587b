#pragma once

#include "velkaronwidgets_export.h"

#include <QFile>
#include <QUrl>

#include <memory>

class QMediaPlayer;

namespace velkaron {

/*
 * The player's media is the file opened and checked by the caller: the player opens nothing
 * by name, so another entry put in place of the name meanwhile (a pipe without a writer,
 * which would block the player's opening for good) is never reached. The file becomes the
 * player's child, so that it lives as long as the player may read it; the file the player
 * was given before is closed once it no longer reads it.
 */
VELKARONWIDGETS_EXPORT void playOpenedFile(QMediaPlayer *player, std::unique_ptr<QFile> file);

// The player's media is the address; a file it was given before is closed.
VELKARONWIDGETS_EXPORT void playAddress(QMediaPlayer *player, const QUrl &url);

} // namespace velkaron
