/*
 * Loads one of five pictures from the style's resource folder on each setSignal, and paints it
 * scaled into the contents rectangle. The style name is read only at that load.
 */
#include "wifiwidget.h"
#include "toolkitstylesheet.h"
#include "wifiwidget_p.h"

#include <QPainter>

WiFiWidget::WiFiWidget(QWidget *parent)
    : WiFiWidget(*new WiFiWidgetPrivate, parent)
{
}

WiFiWidget::WiFiWidget(WiFiWidgetPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
    velkaron::registerToolkitResources();
}

WiFiWidget::~WiFiWidget() = default;

void WiFiWidget::setStyle(const Style &style)
{
    d_func()->styleName = style == White ? QStringLiteral("white") : QStringLiteral("darkblue");
}

void WiFiWidget::setSignal(const int &signal)
{
    Q_D(WiFiWidget);
    const int strength = qBound(0, signal, 100);
    // 0 means no signal; otherwise there is one picture step per quarter begun. 1–25 gives 1,
    // 26–50 gives 2, 60 gives 3 and 100 gives 4.
    const int picture = strength == 0 ? 0 : (strength - 1) / 25 + 1;
    d->pixmap = QPixmap(QStringLiteral(":/libvelkaronwidgets/images/wifi/%1/%2.png")
                            .arg(d->styleName)
                            .arg(picture));
    updateGeometry();
    update();
}

QSize WiFiWidget::sizeHint() const
{
    Q_D(const WiFiWidget);
    const QMargins margins = contentsMargins();
    // The picture is scaled to the contents height, and its width follows the ratio. A 40 × 30
    // picture at 60 px height becomes 80 × 60, and then the margins are added.
    return d->pixmap.size().scaled(0, contentsRect().height(), Qt::KeepAspectRatioByExpanding)
        + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WiFiWidget::paintEvent(QPaintEvent *event)
{
    Q_D(WiFiWidget);
    // Before the first setSignal, or if the picture fails to load, only the base widget is drawn.
    if (!d->pixmap.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect area = contentsRect();
        painter.drawPixmap(area.topLeft(),
                           d->pixmap.scaled(area.size(), Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation));
    }
    QWidget::paintEvent(event);
}
