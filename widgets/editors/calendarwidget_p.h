#pragma once

// Private implementation of CalendarWidget; not part of the library's API.

#include "calendarwidget.h"

#include <QSet>

class CalendarWidgetPrivate
{
public:
    virtual ~CalendarWidgetPrivate() = default;

    QSet<QDate> markedDates;
    CalendarWidget *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(CalendarWidget)
};
