/*
 * Wires a CameraProducer to a CameraSurface that paints into this widget, and hands most of the
 * widget's calls to one of the two. Frames flow from the producer's timed poll into the surface,
 * whose present() repaints the widget; paintEvent then draws the surface's image and fills the
 * margins around it. The open flag, set by open() and cleared by the first paint that finds the
 * picture stopped, decides whether that stop is reported through error().
 */
#include "camera.h"
#include "camera_p.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVideoSurfaceFormat>

Camera::Camera(QWidget *parent)
    : Camera(*new CameraPrivate, parent)
{ }

// Every constructor ends here; a subclass passes in its own private object, which d_ptr then owns.
Camera::Camera(CameraPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(Camera);
    d->q_ptr = this;
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Made before the producer so the producer can be pointed at it at once; the surface repaints
    // this widget on each frame.
    d->surface = std::make_unique<CameraSurface>(this);
    d->producer = new CameraProducer(this);
    d->producer->setVideoSurface(d->surface.get());
}

Camera::~Camera()
{
    Q_D(Camera);
    // The producer stops its surface when it goes: it must go while the surface exists.
    delete d->producer;
    d->producer = nullptr;
}

bool Camera::isOpen() const
{
    Q_D(const Camera);
    return d->open;
}

int Camera::state() const
{
    Q_D(const Camera);
    return d->producer->state();
}

QSize Camera::resolution() const
{
    Q_D(const Camera);
    // A stopped surface's format is the default one, whose size is empty but valid.
    if (!d->surface->isActive())
        return QSize();
    return d->surface->surfaceFormat().sizeHint();
}

QPixmap Camera::frame() const
{
    Q_D(const Camera);
    return d->surface->frame();
}

void Camera::setMirrored(const bool &horizontal, const bool &vertical)
{
    Q_D(Camera);
    d->surface->setMirrored(horizontal, vertical);
}

int Camera::registerQmlType()
{
    return CameraProducer::registerQmlType();
}

bool Camera::open(const QString &memoryArea)
{
    Q_D(Camera);
    // Kept, so that a later paint can tell a picture that stopped from one that was never opened.
    d->open = d->producer->open(memoryArea);
    if (!d->open)
        emit error(d->producer->errorText());
    return d->open;
}

void Camera::start()
{
    Q_D(Camera);
    d->producer->start();
}

void Camera::stop()
{
    Q_D(Camera);
    d->producer->stop();
}

void Camera::paintEvent(QPaintEvent *event)
{
    Q_D(Camera);
    QPainter painter(this);
    if (d->surface->isActive()) {
        const QRect target = d->surface->videoRect();
        // Example: a 4:3 frame in a 500x300 widget is drawn 400x300 from x 50, so 50-pixel bands
        // on the left and right take the window colour.
        if (!target.contains(event->rect())) {
            const QRegion bands = event->region().subtracted(target);
            for (const QRect &band : bands)
                painter.fillRect(band, palette().window());
        }
        d->surface->paint(&painter);
        return;
    }

    // No active surface means nothing to draw, so the whole exposed area gets the window colour.
    painter.fillRect(event->rect(), palette().window());
    if (d->open) {
        // Once per failure; cleared first, so that a receiver may open again.
        d->open = false;
        emit error(d->producer->errorText());
    }
}

void Camera::resizeEvent(QResizeEvent *event)
{
    Q_D(Camera);
    // The picture's rectangle depends on the widget's size, so it is fitted again on every resize.
    d->surface->updateVideoRect();
    QWidget::resizeEvent(event);
}

void Camera::mousePressEvent(QMouseEvent *event)
{
    // Receivers see the event before the base class handles it.
    emit mousePressed(event);
    QWidget::mousePressEvent(event);
}

void Camera::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event);
    QWidget::mouseReleaseEvent(event);
}
