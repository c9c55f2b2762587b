#pragma once

// Private implementation of NotifyWidget; not part of the library's API.

#include "notifywidget.h"

#include <QFont>
#include <QString>

class QLabel;
class QTimer;

class NotifyWidgetPrivate
{
    Q_DECLARE_PUBLIC(NotifyWidget)

public:
    virtual ~NotifyWidgetPrivate() = default;

    // The label's font made small enough for the text, not below smallestPixelSize.
    QFont fittedFont(const QString &text) const;

    static constexpr int startPixelSize = 20;
    static constexpr int smallestPixelSize = 13;

    QLabel *label = nullptr;
    bool visibleNotify = false;
    QString text;
    QFont restoreFont;
    QTimer *hideTimer = nullptr;

    NotifyWidget *q_ptr = nullptr;
};
