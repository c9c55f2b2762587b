#pragma once

#include "velkaronwidgets_export.h"

#include <QGraphicsItem>

#include <memory>

class PromoItemPrivate;

// A still picture centred in a rectangle, scaled down once when it is loaded so that painting
// only copies it. Pictures smaller than the rectangle keep their own size.
class VELKARONWIDGETS_EXPORT PromoItem : public QGraphicsItem
{
public:
    PromoItem();
    ~PromoItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

    // Stores the rectangle that later loads fit into; nothing already loaded changes.
    void setBoundingRect(const QRectF &rect);
    // Loads the picture file (format guessed from the file) and fits it into the rectangle.
    // A file that does not load leaves nothing to draw.
    void loadPromo(const QString &path);

protected:
    explicit PromoItem(PromoItemPrivate &dd);

    std::unique_ptr<PromoItemPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(PromoItem)
};
