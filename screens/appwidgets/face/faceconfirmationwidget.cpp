#include "faceconfirmationwidget.h"
#include "faceconfirmationwidget_p.h"

#include "camera.h"

#include <QDebug>
#include <QMouseEvent>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

// The product truncated to an integer. A tracker's nonsense (not a number, far outside the
// picture) is held within half the int range, where a rectangle's edges still fit an int.
int truncated(float product)
{
    if (std::isnan(product))
        return 0;
    return int(qBound(float(INT_MIN / 2), product, float(INT_MAX / 2)));
}

} // namespace

void FaceConfirmationWidgetPrivate::_q_createCamera()
{
    // A failed open reports an error, which brings the next try a second later.
    if (camera->open())
        camera->start();
}

FaceConfirmationWidget::FaceConfirmationWidget(QWidget *parent)
    : FaceConfirmationWidget(*new FaceConfirmationWidgetPrivate, parent)
{ }

FaceConfirmationWidget::FaceConfirmationWidget(FaceConfirmationWidgetPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(FaceConfirmationWidget);
    d->q_ptr = this;
    d->camera = new Camera(this);
    d->camera->resize(size());

    d->reopenTimer = new QTimer(this);
    d->reopenTimer->setSingleShot(true);
    d->reopenTimer->setInterval(FaceConfirmationWidgetPrivate::reopenInterval);
    connect(d->reopenTimer, &QTimer::timeout, this, [d] { d->_q_createCamera(); });

    connect(d->camera, &Camera::mousePressed, this,
        [this](QMouseEvent *event) { mousePressEvent(event); });
    connect(d->camera, &Camera::mouseReleased, this,
        [this](QMouseEvent *event) { mouseReleaseEvent(event); });
    connect(d->camera, &Camera::error, d->reopenTimer, qOverload<>(&QTimer::start));
}

FaceConfirmationWidget::~FaceConfirmationWidget()
{
    stop();
}

void FaceConfirmationWidget::start()
{
    Q_D(FaceConfirmationWidget);
    d->_q_createCamera();
    d->pressed = false;
}

void FaceConfirmationWidget::stop()
{
    Q_D(FaceConfirmationWidget);
    d->camera->stop();
    d->reopenTimer->stop();
}

void FaceConfirmationWidget::callbackFaceRect(QVector<FaceRectPtr> list)
{
    Q_D(FaceConfirmationWidget);
    list.removeAll(FaceRectPtr());
    d->faces.clear();
    if (!list.isEmpty() && !d->faceExists) {
        d->faceExists = true;
        emit faceExistChanged(true);
    } else if (list.isEmpty()) {
        if (d->faceExists) {
            d->faceExists = false;
            emit faceExistChanged(false);
        }
        return;
    }

    // The camera's size, also while a resize of a hidden chooser has not reached it yet.
    const float width = float(this->width());
    const float height = float(this->height());
    for (const FaceRectPtr &reported : qAsConst(list)) {
        const QRectF fraction = reported->rect();
        FaceRect face;
        face.setIdTrack(reported->idTrack());
        face.setRect(QRect(truncated(width * float(fraction.x())),
            truncated(height * float(fraction.y())), truncated(width * float(fraction.width())),
            truncated(height * float(fraction.height()))));
        d->faces.append(face);
    }
}

void FaceConfirmationWidget::resizeEvent(QResizeEvent *event)
{
    Q_D(FaceConfirmationWidget);
    d->camera->resize(size());
    QWidget::resizeEvent(event);
}

void FaceConfirmationWidget::mousePressEvent(QMouseEvent *event)
{
    Q_D(FaceConfirmationWidget);
    d->pressed = true;
    QWidget::mousePressEvent(event);
}

void FaceConfirmationWidget::mouseReleaseEvent(QMouseEvent *event)
{
    Q_D(FaceConfirmationWidget);
    if (d->pressed) {
        for (const FaceRect &face : qAsConst(d->faces)) {
            if (face.rect().toRect().contains(event->pos())) {
                qDebug() << "Confirmed this face:" << face.idTrack();
                // Track numbers beyond int are reported truncated, as the signal always has.
                emit faceConfirmed(int(face.idTrack()));
                break;
            }
        }
    }
    d->pressed = false;
    QWidget::mouseReleaseEvent(event);
}
