/*
 * A list view whose checkable rows toggle only on a press and release on the same row. The release
 * must fall inside a square check area at the row's right end, and the toggle emits checked. Drops
 * are handed to the model as moves. ListViewPrivate finds the drop's row and parent, decides
 * whether it is above, below or on an item, and refuses drops of selected rows into their own
 * descendants.
 */
#include "listview.h"
#include "listview_p.h"

#include "toolkitstylesheet.h"

#include <QDropEvent>
#include <QMouseEvent>

ListView::ListView(QWidget *parent)
    : ListView(*new ListViewPrivate, parent)
{ }

ListView::ListView(ListViewPrivate &dd, QWidget *parent)
    : QListView(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
    velkaron::applyToolkitStyleSheet(this);
}

ListView::~ListView() = default;

void ListView::mousePressEvent(QMouseEvent *event)
{
    Q_D(ListView);
    // Only the first left press is kept until a release clears it. The persistent index follows
    // the row if the model changes.
    if (!d->pressedIndex.isValid() && event->button() == Qt::LeftButton)
        d->pressedIndex = indexAt(event->pos());
    QListView::mousePressEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent *event)
{
    Q_D(ListView);
    const QModelIndex index = indexAt(event->pos());
    const bool sameRow = index.isValid() && index == d->pressedIndex;

    // The check area is a square of the row's height at its right end.
    QRect checkArea = visualRect(index);
    // For a row 300 px wide and 40 high, the area runs from x 260 to the end. Only rows whose
    // model gives a check state have one.
    checkArea.setLeft(checkArea.width() - checkArea.height());
    const bool inCheckArea
        = index.data(Qt::CheckStateRole).isValid() && checkArea.contains(event->pos());

    // Cleared before either branch, so a release on another row still ends the press even though
    // it is otherwise dropped.
    setState(QAbstractItemView::NoState);
    d->pressedIndex = QPersistentModelIndex();

    if (event->button() == Qt::LeftButton && inCheckArea && sameRow) {
        // The release event goes through edit to the delegate with no edit trigger. The base
        // release handler is not run for it.
        edit(index, QAbstractItemView::NoEditTriggers, event);
        emit checked(index);
        return;
    }
    if (sameRow)
        QListView::mouseReleaseEvent(event);
}

void ListView::dropEvent(QDropEvent *event)
{
    Q_D(ListView);
    // In internal-move mode, drops from other widgets or without a move action are left
    // unaccepted.
    if (dragDropMode() == QAbstractItemView::InternalMove
        && (event->source() != this || !(event->possibleActions() & Qt::MoveAction))) {
        return;
    }

    int row = -1;
    int column = -1;
    QModelIndex parent;
    if (d->dropOn(event, &row, &column, &parent)
        && model()->dropMimeData(event->mimeData(), Qt::MoveAction, row, column, parent)) {
        // Accepted as a move, the dragging view removes the rows it dragged.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        emit indexesMoved();
    }

    // Reached whether or not the drop took place, to end auto-scroll and the drag state.
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
}

bool ListViewPrivate::dropOn(QDropEvent *event, int *row, int *column, QModelIndex *parent) const
{
    Q_Q(const ListView);
    if (event->isAccepted() || !q->model())
        return false;
    if (!(q->model()->supportedDropActions() & event->dropAction()))
        return false;

    QModelIndex target = q->rootIndex();
    if (q->viewport()->rect().contains(event->pos())) {
        const QModelIndex under = q->indexAt(event->pos());
        if (under.isValid() && q->visualRect(under).contains(event->pos()))
            target = under;
    }

    // Over empty space, row and column are -1, which the model reads as a drop onto the parent
    // itself.
    if (target == q->rootIndex()) {
        *row = -1;
        *column = -1;
        *parent = target;
    } else {
        // A drop above or on an item inserts at the item's own row under its parent, so nothing is
        // nested into an item. A drop below inserts one row later.
        const auto where = position(event->pos(), q->visualRect(target), target);
        *row = where == ListView::BelowItem ? target.row() + 1 : target.row();
        *column = target.column();
        *parent = target.parent();
    }
    return !droppingOnItself(event, *parent);
}

ListView::DropIndicatorPosition ListViewPrivate::position(
    const QPoint &point, const QRect &rect, const QModelIndex &index) const
{
    Q_Q(const ListView);
    const int margin = 2;
    auto where = ListView::OnViewport;
    if (!q->dragDropOverwriteMode()) {
        // With margin 2 and a row from y 100 to 139, y 101 is above, 138 is below and 120 is on
        // the item.
        if (point.y() - rect.top() < margin)
            where = ListView::AboveItem;
        else if (rect.bottom() - point.y() < margin)
            where = ListView::BelowItem;
        else if (rect.contains(point, true))
            where = ListView::OnItem;
    } else if (rect.adjusted(-1, -1, 1, 1).contains(point)) {
        where = ListView::OnItem;
    }

    // An item that takes no drops sends an on-item drop to its upper or lower half. In the row
    // above, y 120 is past the centre 119, so it counts as below.
    if (where == ListView::OnItem && !(q->model()->flags(index) & Qt::ItemIsDropEnabled)) {
        where = point.y() < rect.center().y() ? ListView::AboveItem
                                              : ListView::BelowItem;
    }
    return where;
}

bool ListViewPrivate::droppingOnItself(QDropEvent *event, const QModelIndex &parent) const
{
    Q_Q(const ListView);
    const bool internalMove = q->dragDropMode() == QAbstractItemView::InternalMove;
    const Qt::DropAction action = internalMove ? Qt::MoveAction : event->dropAction();
    if (event->source() != q || !(event->possibleActions() & Qt::MoveAction)
        || action != Qt::MoveAction) {
        return false;
    }
    const QModelIndexList selected = q->selectionModel()->selectedIndexes();
    // Walks from the drop parent up to the root. A selected ancestor means the moved rows would
    // land inside themselves.
    for (QModelIndex ancestor = parent; ancestor.isValid() && ancestor != q->rootIndex();
         ancestor = ancestor.parent()) {
        if (selected.contains(ancestor))
            return true;
    }
    return false;
}
