#pragma once

// Private implementation of Label; not part of the library's API.

#include "label.h"

#include <QPixmap>

class LabelPrivate
{
public:
    virtual ~LabelPrivate() = default;

    QPixmap pixmap; // the picture as set
    QString elidedText; // the text as last elided
    Qt::TextElideMode elideMode = Qt::ElideNone;
    Label *q_ptr = nullptr;

    // A picture with no pixels counts as none.
    bool hasPicture() const { return !pixmap.isNull() && pixmap.width() > 0; }
    void showScaledPicture(const QSize &size);

    Q_DECLARE_PUBLIC(Label)
};
