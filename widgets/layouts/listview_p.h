#pragma once

// Private implementation of ListView; not part of the library's API.

#include "listview.h"

#include <QPersistentModelIndex>

class QDropEvent;

class ListViewPrivate
{
public:
    virtual ~ListViewPrivate() = default;

    QPersistentModelIndex pressedIndex; // the row under the last left press, until release
    ListView *q_ptr = nullptr;

    // Where a drop lands: false when there is no target.
    bool dropOn(QDropEvent *event, int *row, int *column, QModelIndex *parent) const;
    ListView::DropIndicatorPosition position(
        const QPoint &point, const QRect &rect, const QModelIndex &index) const;
    bool droppingOnItself(QDropEvent *event, const QModelIndex &parent) const;

    Q_DECLARE_PUBLIC(ListView)
};
