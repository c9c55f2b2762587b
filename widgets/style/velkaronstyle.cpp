/*
 * Adjusts a base style through QProxyStyle: bigger small icons and indicators, item text that
 * wraps at words, and item-view rows painted only with the selection or alternate colour. The
 * private part holds the icon size, which setIconSize writes and pixelMetric reads. Every element,
 * metric and control not handled here goes to the base style unchanged.
 */
#include "velkaronstyle.h"
#include "velkaronstyle_p.h"

#include <QPainter>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace {

// Size of check-box and radio indicators, large enough for a finger.
constexpr int indicatorSize = 36;

} // namespace

// Delegates to the protected constructor with a freshly allocated private part, which d_ptr then
// owns.
VelkaronStyle::VelkaronStyle(QStyle *baseStyle)
    : VelkaronStyle(*new VelkaronStylePrivate, baseStyle)
{
}

// Lets a subclass pass a derived private part; the back pointer is set here so d_func and q_func
// work from the start.
VelkaronStyle::VelkaronStyle(VelkaronStylePrivate &dd, QStyle *baseStyle)
    : QProxyStyle(baseStyle)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

VelkaronStyle::~VelkaronStyle() = default;

void VelkaronStyle::setIconSize(const QSize &size)
{
    d_func()->iconSize = size;
}

void VelkaronStyle::drawItemText(QPainter *painter, const QRect &rect, int flags,
                                 const QPalette &palette, bool enabled, const QString &text,
                                 QPalette::ColorRole textRole) const
{
    // Word wrapping is OR-ed into every item text call, so long labels wrap instead of being cut
    // off.
    QProxyStyle::drawItemText(painter, rect, flags | Qt::TextWordWrap, palette, enabled, text,
                              textRole);
}

void VelkaronStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    // Only the row background is replaced; every other primitive is drawn by the base style.
    if (element != PE_PanelItemViewRow) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }

    // Only view-item options of version 4 or later carry the features this row needs.
    const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
    // An option that is not a view-item option paints no row background at all.
    if (!item)
        return;

    // When a widget is given, its own enabled state wins over the option's State_Enabled flag.
    const bool enabled = widget ? widget->isEnabled() : bool(item->state & State_Enabled);
    QPalette::ColorGroup group = QPalette::Disabled;
    // Enabled rows use Normal in an active window and Inactive otherwise; disabled rows use
    // Disabled.
    if (enabled)
        group = (item->state & State_Active) ? QPalette::Normal : QPalette::Inactive;

    // The highlight fills the row only when the style hint says the selection covers the
    // decoration; otherwise alternate rows get AlternateBase, and plain rows get nothing, so the
    // view's background shows through.
    if ((item->state & State_Selected)
        && proxy()->styleHint(SH_ItemView_ShowDecorationSelected, option, widget)) {
        painter->fillRect(item->rect, item->palette.brush(group, QPalette::Highlight));
    } else if (item->features & QStyleOptionViewItem::Alternate) {
        painter->fillRect(item->rect, item->palette.brush(group, QPalette::AlternateBase));
    }
}

void VelkaronStyle::drawControl(ControlElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const
{
    // Passes every control element to the base style unchanged.
    QProxyStyle::drawControl(element, option, painter, widget);
}

int VelkaronStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                               const QWidget *widget) const
{
    switch (metric) {
    case PM_SmallIconSize:
        // Only the width of the stored size is used, 42 unless changed.
        return d_func()->iconSize.width();
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        // Width and height both return 36, so the indicators stay square.
        return indicatorSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
