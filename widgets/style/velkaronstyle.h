#pragma once

#include "velkaronwidgets_export.h"

#include <QProxyStyle>

#include <memory>

class VelkaronStylePrivate;

/*
 * The application style a host may install over its base style: larger small icons and
 * check-box indicators for a touch screen, item view rows that paint only their selection
 * and alternate colours, and item texts that wrap at word boundaries.
 */
class VELKARONWIDGETS_EXPORT VelkaronStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes ownership of `baseStyle`, as QProxyStyle does; null means the application's
    // default style.
    explicit VelkaronStyle(QStyle *baseStyle = nullptr);
    ~VelkaronStyle() override;

    // Only the width is used: it becomes the small icon size. 42 x 42 until changed.
    void setIconSize(const QSize &size);

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

protected:
    VelkaronStyle(VelkaronStylePrivate &dd, QStyle *baseStyle);

    std::unique_ptr<VelkaronStylePrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(VelkaronStyle)
};
