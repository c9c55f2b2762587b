#pragma once

// Private implementation of WiFiWidget; not part of the library's API.

#include "wifiwidget.h"

#include <QPixmap>

class WiFiWidgetPrivate
{
public:
    virtual ~WiFiWidgetPrivate() = default;

    QString styleName = QStringLiteral("darkblue");
    QPixmap pixmap;
    WiFiWidget *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(WiFiWidget)
};
