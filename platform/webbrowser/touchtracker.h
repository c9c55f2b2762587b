#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

/*
 * Follows the vertical touch gestures made on another item (the target) without taking them
 * from it: the tracker accepts no mouse or touch input itself and only watches the events
 * that the target's window delivers, so a page under it still gets every tap and drag.
 *
 * A gesture starts with a touch (or a left mouse press) inside the target, reports the
 * finger's height in the target's coordinates and its vertical speed in pixels per second,
 * signals each reversal of its direction, and ends when the finger is lifted.
 */
class TouchTracker : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(qreal touchY READ touchY NOTIFY touchYChanged)
    Q_PROPERTY(qreal yVelocity READ yVelocity NOTIFY yVelocityChanged)

public:
    explicit TouchTracker(QQuickItem *parent = nullptr);
    ~TouchTracker() override;

    QQuickItem *target() const;
    void setTarget(QQuickItem *target);

    qreal touchY() const;
    qreal yVelocity() const;

signals:
    void targetChanged();
    void touchYChanged();
    void yVelocityChanged();
    void touchBegin();
    void touchEnd();
    void scrollDirectionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow(QQuickWindow *window);
    void begin(const QPointF &windowPos);
    void move(const QPointF &windowPos);
    void end(const QPointF &windowPos);
    void setTouchY(qreal y);
    void setYVelocity(qreal velocity);

    QPointer<QQuickItem> m_target;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    qreal m_touchY = 0;
    qreal m_yVelocity = 0;
    bool m_tracking = false;
    int m_touchId = -1;
    int m_direction = 0;
    QElapsedTimer m_clock;
};
