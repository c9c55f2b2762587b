#pragma once

#include "velkaronwidgets_export.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QMimeType;

namespace velkaron {

// The glyph (see glyphs.h) that stands for a file of the given type: folder, picture, video,
// sound, PDF, word-processor, spreadsheet or presentation file, otherwise a plain file.
VELKARONWIDGETS_EXPORT QString getFileIcon(const QMimeType &type);

// An icon of one glyph drawn in `colour` on a transparent 128 x 128 pixmap (mode Normal).
// With `withActive` it also holds the glyph in `activeColour` for mode Active; without it,
// Qt derives the Active look from the Normal pixmap.
VELKARONWIDGETS_EXPORT QIcon createIcon(const QString &glyph, const QColor &colour,
                                        const bool &withActive = false,
                                        const QColor &activeColour = QColor());

} // namespace velkaron
