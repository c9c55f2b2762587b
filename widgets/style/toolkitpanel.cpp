#include "toolkitpanel.h"
#include "drawwidget.h"

#include <QPainter>
#include <QWidget>

namespace velkaron {

void paintToolkitPanel(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    drawWidget(painter, widget->rect(), 10, 10, QColor(0, 0, 0, 50), Qt::transparent);
}

} // namespace velkaron
