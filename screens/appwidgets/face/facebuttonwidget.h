#pragma once

#include "appframewidgets_export.h"

#include <QWidget>

#include <memory>

class FaceButtonWidgetPrivate;

/*
 * The round eye button that opens and closes the face panel. Its state says who opened the
 * panel: nobody (IDLE), the sight of a face (AUTOOPEN, and AUTOCLOSE once that has timed out;
 * a red arc spins in both) or the visitor's hand (HAND, and HANDBLOCK while a face is seen
 * after that). A click (press and release inside) emits clicked() and moves the state:
 *
 *   IDLE -> HAND -> IDLE,  AUTOOPEN -> AUTOCLOSE -> HANDBLOCK -> AUTOCLOSE
 *
 * The button is a circle of `radius` (the library's sheet sets 35) drawn 2 px in from its
 * top left corner; shown, its size is fixed to 2 * radius + 4 each way.
 */
class APPFRAMEWIDGETS_EXPORT FaceButtonWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int radius READ getRadius WRITE setRadius)
    Q_PROPERTY(int angle READ getAngle WRITE setAngle)

public:
    enum FaceState : int {
        IDLE = 0,
        AUTOOPEN = 1,
        AUTOCLOSE = 2,
        HAND = 3,
        HANDBLOCK = 4,
    };
    Q_ENUM(FaceState)

    explicit FaceButtonWidget(QWidget *parent = nullptr);
    ~FaceButtonWidget() override;

    // A FaceState number.
    int state() const;

    int getRadius() const;
    void setRadius(const int &radius);
    // Degrees: where the spinning arc begins.
    int getAngle() const;
    void setAngle(const int &angle);

public slots:
    void startIdle();
    void startAutoOpen();
    void startAutoClose();
    // Leaves the arc as it is.
    void startHand();
    void startHandBlock();

signals:
    void clicked();

protected:
    FaceButtonWidget(FaceButtonWidgetPrivate &dd, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    std::unique_ptr<FaceButtonWidgetPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FaceButtonWidget)
};
