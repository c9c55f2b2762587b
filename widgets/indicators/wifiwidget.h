#pragma once

#include "velkaronwidgets_export.h"

#include <QWidget>

#include <memory>

class WiFiWidgetPrivate;

/*
 * The robot's Wi-Fi indicator: one of five pictures for the signal strength (none, then one
 * to four arcs of a fan), in a dark blue or a white set, scaled into the widget keeping its
 * proportions.
 */
class VELKARONWIDGETS_EXPORT WiFiWidget : public QWidget
{
    Q_OBJECT

public:
    enum Style { DarkBlue = 0, White = 1 };

    explicit WiFiWidget(QWidget *parent = nullptr);
    ~WiFiWidget() override;

    // Chooses the picture set; the picture changes at the next setSignal.
    void setStyle(const Style &style);
    using QWidget::setStyle;

    // The signal strength in percent, kept within 0 to 100: 0 no signal, then one arc for
    // each quarter begun.
    void setSignal(const int &signal);

    QSize sizeHint() const override;

protected:
    WiFiWidget(WiFiWidgetPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

    std::unique_ptr<WiFiWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(WiFiWidget)
};
