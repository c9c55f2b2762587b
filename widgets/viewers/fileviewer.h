#pragma once

#include "velkaronwidgets_export.h"

#include <QString>

class PromoViewerBase;
class QWidget;

namespace velkaron {

// A new viewer for the file at `path` (a local file or a compiled-in resource), chosen by
// the MIME type of its name and content: AnimationViewer for "image/gif", PictureViewer for
// any other picture, VideoViewer for video and AudioViewer for audio. Null for any other
// type; the content itself is not set. Showing a file leaves its permissions as they are.
VELKARONWIDGETS_EXPORT PromoViewerBase *createFileViewer(const QString &path, QWidget *parent);

} // namespace velkaron
