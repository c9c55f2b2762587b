/*
 * A graphics item that draws one pixmap centred in a rectangle set from outside. setBoundingRect
 * must come before loadPromo, because loading scales the picture down to that rectangle.
 */
#include "promoitem.h"
#include "promoitem_p.h"

#include <QPainter>

PromoItem::PromoItem()
    : PromoItem(*new PromoItemPrivate)
{ }

PromoItem::PromoItem(PromoItemPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

PromoItem::~PromoItem() = default;

QRectF PromoItem::boundingRect() const
{
    Q_D(const PromoItem);
    return d->boundingRect;
}

QPainterPath PromoItem::shape() const
{
    QPainterPath path;
    // The shape is the whole bounding rectangle, so the entire area counts for hits and
    // collisions, not only the drawn pixels.
    path.addRect(boundingRect());
    return path;
}

void PromoItem::setBoundingRect(const QRectF &rect)
{
    Q_D(PromoItem);
    d->boundingRect = rect;
}

void PromoItem::loadPromo(const QString &path)
{
    Q_D(PromoItem);
    // A failed load leaves a null pixmap, which the size check below leaves unscaled.
    d->pixmap.load(path);
    const int width = int(d->boundingRect.width());
    const int height = int(d->boundingRect.height());
    // Only pictures larger than the area are scaled, and only down: 1600x900 in 800x600 becomes
    // 800x450, while 300x200 keeps its size.
    if (d->pixmap.width() > d->boundingRect.width()
        || d->pixmap.height() > d->boundingRect.height()) {
        d->pixmap = d->pixmap.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Asks the scene to repaint the item with the new picture.
    update();
}

void PromoItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Q_D(PromoItem);
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The centre of the rectangle's size, not of its position: the viewer places the item at
    // the scene's origin.
    painter->translate(d->boundingRect.width() / 2, d->boundingRect.height() / 2);
    // Half the pixmap's size back from the centre: an 800x450 pixmap in 800x600 spans y from 75 to
    // 525.
    painter->drawPixmap(-(d->pixmap.width() / 2), -(d->pixmap.height() / 2), d->pixmap);
    painter->restore();
}
