#pragma once

#include "velkaronwidgets_export.h"

#include <QWidget>

#include <memory>

class BatteryPrivate;

/*
 * The robot's battery indicator: a battery glyph of the icon font showing the charge in
 * quarters, with the charge in percent or the voltage beside it, or a lightning glyph while
 * charging. A tap switches between percent and voltage (not while charging). Drawn in the
 * palette's text colour, white unless the host changes it.
 */
class VELKARONWIDGETS_EXPORT Battery : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool showText READ isShowText WRITE setShowText)

public:
    enum Type { Percent = 0, Voltage = 1 };

    explicit Battery(QWidget *parent = nullptr);
    ~Battery() override;

    // The charge, kept within 0 to 100.
    int percent() const;
    void setPercent(const int &percent);

    double voltage() const;
    void setVoltage(const double &voltage);

    bool isCharging() const;
    void setCharging(const bool &charging);

    // Whether the percentage or voltage is shown beside the glyph.
    bool isShowText() const;
    void setShowText(const bool &showText);

    // Whether a tap switches between percent and voltage.
    bool isSwitchEnabled() const;
    void setSwitchEnabled(const bool &enabled);

    // Percent shows the charge; any other value the voltage.
    Type type() const;
    void setType(const Type &type);

    QSize sizeHint() const override;

protected:
    Battery(BatteryPrivate &dd, QWidget *parent);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    std::unique_ptr<BatteryPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Battery)
};
