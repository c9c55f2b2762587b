/*
 * Hands a media player an already opened file, or a URL, and keeps only the file in use alive as
 * the player's child, found again by a fixed object name.
 */
#include "playedfile.h"

#include <QMediaPlayer>

namespace {

const QString playedFileName = QStringLiteral("velkaron_played_file");

// After the player has new media: it reads from the old file no more.
void closeFilesBut(QMediaPlayer *player, const QFile *kept)
{
    // Only direct children with that name count, so other children of the player are never
    // deleted.
    const QList<QFile *> files
        = player->findChildren<QFile *>(playedFileName, Qt::FindDirectChildrenOnly);
    for (QFile *file : files) {
        if (file != kept)
            delete file;
    }
}

} // namespace

void velkaron::playOpenedFile(QMediaPlayer *player, std::unique_ptr<QFile> file)
{
    QFile *played = file.release();
    played->setObjectName(playedFileName);
    played->setParent(player);
    // An empty media content with a stream makes the player read from the open file rather than
    // open a name.
    player->setMedia(QMediaContent(), played);
    // Older files are deleted only after setMedia, once the player no longer reads them.
    closeFilesBut(player, played);
}

void velkaron::playAddress(QMediaPlayer *player, const QUrl &url)
{
    player->setMedia(url);
    // With nothing kept, every file handed over before is deleted.
    closeFilesBut(player, nullptr);
}
