/*
 * Draws each cell as the base calendar does, then overlays a dot on each marked date and a
 * one-pixel outline on today. The marked dates are kept in a set in the private object, so adding
 * a date twice keeps one entry. The constructor hides the week-number column and applies the
 * toolkit style sheet.
 */
#include "calendarwidget.h"
#include "calendarwidget_p.h"

#include "toolkitstylesheet.h"

#include <QPainter>

CalendarWidget::CalendarWidget(QWidget *parent)
    : CalendarWidget(*new CalendarWidgetPrivate, parent)
{ }

CalendarWidget::CalendarWidget(CalendarWidgetPrivate &dd, QWidget *parent)
    : QCalendarWidget(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    velkaron::applyToolkitStyleSheet(this);
}

CalendarWidget::~CalendarWidget() = default;

void CalendarWidget::addMarkingDate(const QDate &date)
{
    d_func()->markedDates.insert(date);
}

void CalendarWidget::clearMarkingDates()
{
    d_func()->markedDates.clear();
}

void CalendarWidget::paintCell(QPainter *painter, const QRect &rect, const QDate &date) const
{
    Q_D(const CalendarWidget);
    // The base cell is painted first so the dot and outline sit on top. save/restore keeps this
    // cell's pen and brush from reaching the next cell.
    QCalendarWidget::paintCell(painter, rect, date);
    painter->save();

    const QDate today = QDate::currentDate();
    if (d->markedDates.contains(date)) {
        // Marks of today's month number stand out; the others are drawn subdued.
        const QPalette::ColorGroup group
            = date.month() == today.month() ? QPalette::Active : QPalette::Inactive;
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(group, QPalette::Highlight));
        // A fixed box in the cell's top-left corner whatever the cell size: a cell at (40, 20)
        // gets a dot from (42, 22) to (51, 31).
        painter->drawEllipse(QRect(
            QPoint(rect.left() + 2, rect.top() + 2), QPoint(rect.left() + 11, rect.top() + 11)));
    }
    if (date == today) {
        painter->setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 1,
            Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        // Shrinking the rectangle by one pixel keeps the 1-pixel pen's right and bottom edges
        // inside this cell.
        painter->drawRect(QRect(rect.topLeft(), rect.bottomRight() - QPoint(1, 1)));
    }

    painter->restore();
}
