#pragma once

#include "velkaronwidgets_export.h"

#include <QCalendarWidget>
#include <QDate>

#include <memory>

class CalendarWidgetPrivate;

/*
 * A calendar without week numbers that marks chosen dates with a dot and today with an
 * outline. Marks appear at the calendar's next repaint.
 */
class VELKARONWIDGETS_EXPORT CalendarWidget : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit CalendarWidget(QWidget *parent = nullptr);
    ~CalendarWidget() override;

    void addMarkingDate(const QDate &date);
    void clearMarkingDates();

protected:
    CalendarWidget(CalendarWidgetPrivate &dd, QWidget *parent);

    void paintCell(QPainter *painter, const QRect &rect, const QDate &date) const override;

    std::unique_ptr<CalendarWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(CalendarWidget)
};
