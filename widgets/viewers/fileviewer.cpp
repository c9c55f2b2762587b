/*
 * Picks a viewer class from the MIME type the database guesses for a file; the caller sets the
 * content and starts it.
 */
#include "fileviewer.h"

#include "animationviewer.h"
#include "audioviewer.h"
#include "pictureviewer.h"
#include "videoviewer.h"

#include <QMimeDatabase>

namespace velkaron {

PromoViewerBase *createFileViewer(const QString &path, QWidget *parent)
{
    // The name is a type such as "image/png"; an unknown file gets the database's default type,
    // which matches none of the branches.
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    // GIF is tested inside the image branch, so it gets the animated viewer rather than the still
    // one.
    if (type.contains(QLatin1String("image/"), Qt::CaseInsensitive)) {
        if (type == QLatin1String("image/gif"))
            return new AnimationViewer(parent);
        return new PictureViewer(parent);
    }
    if (type.contains(QLatin1String("video/"), Qt::CaseInsensitive))
        return new VideoViewer(parent);
    if (type.contains(QLatin1String("audio/"), Qt::CaseInsensitive))
        return new AudioViewer(parent);
    // Null leaves it to the caller to show an error instead.
    return nullptr;
}

} // namespace velkaron
