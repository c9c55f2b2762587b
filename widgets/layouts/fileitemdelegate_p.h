#pragma once

// Private implementation of FileItemDelegate; not part of the library's API.

#include "fileitemdelegate.h"

#include <QPixmap>

class FileItemDelegatePrivate
{
public:
    virtual ~FileItemDelegatePrivate() = default;

    FileItemDelegate *q_ptr = nullptr;

    // The pixmap for a row's decoration value. Colour and glyph pixmaps come from caches
    // shared by every delegate of the process, one pixmap per decoration size, repainted at
    // each call; GUI thread only.
    static QPixmap decoration(const QStyleOptionViewItem &option, const QVariant &value);

    Q_DECLARE_PUBLIC(FileItemDelegate)
};
