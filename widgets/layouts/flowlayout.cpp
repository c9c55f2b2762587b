/*
 * Arranges a layout's items in wrapping rows. setGeometry and heightForWidth both run
 * FlowLayoutPrivate::doLayout: the first moves the items, and the second only measures. This way
 * the height a parent asks for matches the rows placed later. Spacing comes from the constructor
 * values, else from the parent widget's style or the parent layout, else per item from the item's
 * own style.
 */
#include "flowlayout.h"
#include "flowlayout_p.h"

#include <QApplication>
#include <QMap>
#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : FlowLayout(*new FlowLayoutPrivate, parent, margin, hSpacing, vSpacing)
{ }

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : FlowLayout(*new FlowLayoutPrivate, nullptr, margin, hSpacing, vSpacing)
{ }

FlowLayout::FlowLayout(
    FlowLayoutPrivate &dd, QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , d_ptr(&dd)
{
    Q_D(FlowLayout);
    d->q_ptr = this;
    d->hSpace = hSpacing;
    d->vSpace = vSpacing;
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    Q_D(FlowLayout);
    // The layout owns every item added to it. takeAt hands one back, and the caller then owns it.
    qDeleteAll(d->itemList);
    d->itemList.clear();
}

void FlowLayout::setAlignment(Qt::Alignment alignment)
{
    d_func()->alignment = alignment;
}

int FlowLayout::horizontalSpacing() const
{
    Q_D(const FlowLayout);
    // A negative constructor value defers to smartSpacing. That may give -1 too, which leaves the
    // choice to doLayout.
    return d->hSpace >= 0 ? d->hSpace : d->smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    Q_D(const FlowLayout);
    return d->vSpace >= 0 ? d->vSpace : d->smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    d_func()->itemList.append(item);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

QSize FlowLayout::minimumSize() const
{
    Q_D(const FlowLayout);
    // This is the widest and tallest single minimum plus the margins, not a full row; the height
    // for a width comes from heightForWidth.
    QSize size(-1, -1);
    for (const QLayoutItem *item : d->itemList)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    d_func()->doLayout(rect, false);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr past either end.
    return d_func()->itemList.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    Q_D(FlowLayout);
    if (index < 0 || index >= d->itemList.size())
        return nullptr;
    return d->itemList.takeAt(index);
}

int FlowLayout::count() const
{
    return d_func()->itemList.size();
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return d_func()->doLayout(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

int FlowLayoutPrivate::smartSpacing(QStyle::PixelMetric metric) const
{
    Q_Q(const FlowLayout);
    QObject *parent = q->parent();
    // Without a parent, -1 is returned and each item's style decides in doLayout.
    if (!parent)
        return -1;
    if (parent->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(parent);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A parent that is not a widget is taken as a layout, and its spacing is used.
    return static_cast<QLayout *>(parent)->spacing();
}

QStyle *FlowLayoutPrivate::itemStyle(QLayoutItem *item) const
{
    Q_Q(const FlowLayout);
    if (QWidget *widget = item->widget())
        return widget->style();
    // Spacers and nested layouts have no widget: the widget the layout serves decides.
    if (QWidget *parent = q->parentWidget())
        return parent->style();
    return QApplication::style();
}

int FlowLayoutPrivate::doLayout(const QRect &rect, bool testOnly) const
{
    Q_Q(const FlowLayout);
    const QRect effective = rect.marginsRemoved(q->contentsMargins());
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;

    // Rows keyed by their top, each with its rectangles in placement order; the items get
    // their geometry only once every row is known, since a row's shift depends on its span.
    QMap<int, QList<QRect>> rows;

    for (QLayoutItem *item : itemList) {
        int spaceX = q->horizontalSpacing();
        if (spaceX < 0) {
            // Asked per item, since items may carry different styles.
            spaceX = itemStyle(item)->layoutSpacing(
                QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        }
        int spaceY = q->verticalSpacing();
        if (spaceY < 0) {
            spaceY = itemStyle(item)->layoutSpacing(
                QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
        }

        const QSize hint = item->sizeHint();
        // An item that does not fit on an empty row stays on it.
        if (x + hint.width() > effective.right() && lineHeight != 0) {
            // Take contents 0 to 199 wide and 80 px items spaced 10. The first two items go at x 0
            // and 90. The third, at 180, would end at 260, past 199, so it starts a row one line
            // height plus spaceY lower.
            y += lineHeight + spaceY;
            x = effective.x();
            lineHeight = 0;
        }
        if (!testOnly)
            rows[y].append(QRect(QPoint(x, y), hint));
        lineHeight = qMax(lineHeight, hint.height());
        x += hint.width() + spaceX;
    }

    if (!testOnly) {
        int next = 0;
        for (const QList<QRect> &row : qAsConst(rows)) {
            // For the row above, the span runs from 0 to 169 and is 170, leaving 30 px. Centring
            // shifts the row by 15, and right alignment by 30.
            const int span = row.last().right() + 1 - row.first().left();
            const int freeWidth = effective.width() - span;
            int shift = 0;
            if (alignment & Qt::AlignHCenter)
                shift = freeWidth / 2;
            else if (alignment & Qt::AlignRight)
                shift = freeWidth;
            for (const QRect &itemRect : row)
                itemList.at(next++)->setGeometry(itemRect.translated(shift, 0));
        }
    }

    // The height counted from rect's top, with both margins. With margins of 9 and two 30 px rows
    // spaced 6, the last row starts at 45; 45 + 30 + 9 gives 84.
    return y + lineHeight - rect.y() + q->contentsMargins().bottom();
}
