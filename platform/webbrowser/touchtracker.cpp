/*
 * A QML item that watches one gesture over a target item through an event filter on the target's
 * window, without consuming any event. It publishes the gesture's y in target coordinates and its
 * vertical speed in pixels per second. setTarget() follows the target across window changes.
 * eventFilter() tracks a single touch point, or the left mouse button marked by touch id -1, and
 * drives begin(), move() and end(). The setters signal only real changes, and
 * scrollDirectionChanged fires when the speed's sign flips within one gesture.
 */
#include "touchtracker.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include <cmath>

TouchTracker::TouchTracker(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Input is only watched, never taken: the item under the tracker must keep its taps.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
}

TouchTracker::~TouchTracker()
{
    // Removes the filter, so the window no longer calls into this object.
    watchWindow(nullptr);
}

QQuickItem *TouchTracker::target() const
{
    return m_target;
}

void TouchTracker::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // The old target's windowChanged connection is dropped, and any gesture in progress is
    // abandoned without touchEnd.
    if (m_target)
        disconnect(m_windowConnection);
    m_target = target;
    m_tracking = false;
    if (m_target) {
        m_windowConnection
            = connect(m_target, &QQuickItem::windowChanged, this, &TouchTracker::watchWindow);
        watchWindow(m_target->window());
    } else {
        watchWindow(nullptr);
    }
    emit targetChanged();
}

qreal TouchTracker::touchY() const
{
    return m_touchY;
}

qreal TouchTracker::yVelocity() const
{
    return m_yVelocity;
}

void TouchTracker::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool TouchTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Always returns false, so every event still reaches the items under the tracker.
    if (watched != m_window || !m_target)
        return false;

    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        for (const QTouchEvent::TouchPoint &point : touch->touchPoints()) {
            // Only a fresh press starts tracking, and later fingers are ignored. begin() refuses
            // presses outside the target, leaving m_tracking false so the next press can try.
            if (!m_tracking && point.state() == Qt::TouchPointPressed) {
                m_touchId = point.id();
                begin(point.pos());
            } else if (m_tracking && point.id() == m_touchId) {
                // A cancelled touch also ends the gesture, so touchEnd is emitted for it.
                if (point.state() == Qt::TouchPointReleased || event->type() == QEvent::TouchCancel)
                    end(point.pos());
                else if (point.state() == Qt::TouchPointMoved)
                    move(point.pos());
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A widget that takes no touch events (a QQuickWidget) gets a touch as mouse events
        // made from it; where the touch itself arrived, those are its echo and are ignored.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton
            && !m_tracking) {
            m_touchId = -1;
            begin(mouse->localPos());
        } else if (m_tracking && m_touchId == -1) {
            if (event->type() == QEvent::MouseMove)
                move(mouse->localPos());
            else if (event->type() == QEvent::MouseButtonRelease
                && mouse->button() == Qt::LeftButton)
                end(mouse->localPos());
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void TouchTracker::begin(const QPointF &windowPos)
{
    // Event positions are in window coordinates and are mapped into the target before the bounds
    // check.
    const QPointF local = m_target->mapFromScene(windowPos);
    if (!m_target->contains(local))
        return;
    m_tracking = true;
    // With the direction reset, the gesture's first movement sets a direction without signalling a
    // change.
    m_direction = 0;
    m_clock.start();
    setTouchY(local.y());
    setYVelocity(0);
    emit touchBegin();
}

void TouchTracker::move(const QPointF &windowPos)
{
    const qreal y = m_target->mapFromScene(windowPos).y();
    // restart() returns the milliseconds since the last sample, clamped to 1 so two events in the
    // same millisecond do not divide by zero. Moving from y 100 to 130 in 15 ms gives 30 × 1000 /
    // 15 = 2000 pixels per second.
    const qint64 elapsed = std::max<qint64>(1, m_clock.restart());
    const qreal velocity = (y - m_touchY) * 1000.0 / elapsed;
    setTouchY(y);
    setYVelocity(velocity);

    const int direction = velocity > 0 ? 1 : (velocity < 0 ? -1 : 0);
    // A zero speed keeps the last direction, so going down, pausing and going up still counts as
    // one change.
    if (direction != 0) {
        if (m_direction != 0 && direction != m_direction)
            emit scrollDirectionChanged();
        m_direction = direction;
    }
}

void TouchTracker::end(const QPointF &windowPos)
{
    // A release where the finger last was keeps the speed it had, so a fling reports it.
    if (!qFuzzyCompare(m_target->mapFromScene(windowPos).y() + 1, m_touchY + 1))
        move(windowPos);
    // Ends even when the release is outside the target, since only begin() checks bounds.
    m_tracking = false;
    emit touchEnd();
}

void TouchTracker::setTouchY(qreal y)
{
    // Both sides are shifted by 1 because qFuzzyCompare compares relatively and never treats an
    // exact 0 as equal to a tiny value such as 1e-13.
    if (qFuzzyCompare(m_touchY + 1, y + 1))
        return;
    m_touchY = y;
    emit touchYChanged();
}

void TouchTracker::setYVelocity(qreal velocity)
{
    if (qFuzzyCompare(m_yVelocity + 1, velocity + 1))
        return;
    m_yVelocity = velocity;
    emit yVelocityChanged();
}
