#pragma once

// Private implementation of FlowLayout; not part of the library's API.

#include "flowlayout.h"

#include <QList>

class QLayoutItem;

class FlowLayoutPrivate
{
public:
    virtual ~FlowLayoutPrivate() = default;

    FlowLayout *q_ptr = nullptr;
    QList<QLayoutItem *> itemList; // owned, in insertion order
    int hSpace = -1;
    int vSpace = -1;
    Qt::Alignment alignment = Qt::AlignLeft; // only the horizontal bits are read

    // Lays the items out in rect and returns the height the rows need; with testOnly
    // nothing is moved.
    int doLayout(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric metric) const;
    // The style that decides spacing for an item when the layout gives none.
    QStyle *itemStyle(QLayoutItem *item) const;

    Q_DECLARE_PUBLIC(FlowLayout)
};
