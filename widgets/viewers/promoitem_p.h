#pragma once

// Not part of the toolkit's interface: the private part of PromoItem.

#include "promoitem.h"

#include <QPixmap>
#include <QRectF>

class PromoItemPrivate
{
    Q_DECLARE_PUBLIC(PromoItem)

public:
    virtual ~PromoItemPrivate() = default;

    QRectF boundingRect {0, 0, 640, 480};
    // The picture as drawn, already fitted into the rectangle.
    QPixmap pixmap;

    PromoItem *q_ptr = nullptr;
};
