/*
 * Implements the eye button's click-driven state machine and its drawing. A release that the tap
 * tracker accepts emits clicked(), and the constructor's own connection to clicked() runs
 * onClicked, which picks the next state by calling one of the public start slots. Most of those go
 * through setState, which stores the state, starts or stops the looping arc animation and
 * repaints. The animation writes the angle property and each value change repaints, so paintEvent
 * draws the red arc at the current angle while the state is AUTOOPEN or AUTOCLOSE.
 */
#include "facebuttonwidget.h"
#include "facebuttonwidget_p.h"

#include "screenstylesheet.h"

#include <qtvelkaronwidgets/glyphs.h>

#include <QDebug>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

void FaceButtonWidgetPrivate::onClicked()
{
    Q_Q(FaceButtonWidget);
    qDebug().noquote() << "FACE_WGT_STATE"
                       << QMetaEnum::fromType<FaceButtonWidget::FaceState>().valueToKey(state);
    // HAND returns to IDLE through startIdle, which also stops the arc; AUTOOPEN and HANDBLOCK
    // both lead to AUTOCLOSE, whose arc keeps spinning.
    switch (state) {
    case FaceButtonWidget::IDLE:
        q->startHand();
        break;
    case FaceButtonWidget::AUTOOPEN:
        q->startAutoClose();
        break;
    case FaceButtonWidget::AUTOCLOSE:
        q->startHandBlock();
        break;
    case FaceButtonWidget::HAND:
        q->startIdle();
        break;
    case FaceButtonWidget::HANDBLOCK:
        q->startAutoClose();
        break;
    }
}

void FaceButtonWidgetPrivate::setState(FaceButtonWidget::FaceState newState, bool spin)
{
    Q_Q(FaceButtonWidget);
    state = newState;
    // stop() leaves angle at its last value, but paintEvent draws the arc only in the two spinning
    // states, so that value never shows.
    if (spin)
        arcAnimation->start();
    else
        arcAnimation->stop();
    q->update();
}

FaceButtonWidget::FaceButtonWidget(QWidget *parent)
    : FaceButtonWidget(*new FaceButtonWidgetPrivate, parent)
{ }

FaceButtonWidget::FaceButtonWidget(FaceButtonWidgetPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(FaceButtonWidget);
    d->q_ptr = this;
    setAttribute(Qt::WA_TranslucentBackground);
    velkaron::applyScreenStyleSheet(this);

    // Once a second, clockwise.
    d->arcAnimation = new QPropertyAnimation(this, "angle", this);
    // Qt counts angles counter-clockwise from three o'clock, so 90 is twelve o'clock and falling
    // to -270 makes one full clockwise turn.
    d->arcAnimation->setStartValue(90);
    d->arcAnimation->setEndValue(-270);
    d->arcAnimation->setDuration(1000);
    // A loop count of -1 repeats until setState stops it.
    d->arcAnimation->setLoopCount(-1);
    connect(
        d->arcAnimation, &QPropertyAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    // Before any receiver of the owner: the state has moved when they hear of the click.
    connect(this, &FaceButtonWidget::clicked, this, [d] { d->onClicked(); });
}

FaceButtonWidget::~FaceButtonWidget() = default;

int FaceButtonWidget::state() const
{
    Q_D(const FaceButtonWidget);
    return d->state;
}

int FaceButtonWidget::getRadius() const
{
    Q_D(const FaceButtonWidget);
    return d->radius;
}

void FaceButtonWidget::setRadius(const int &radius)
{
    Q_D(FaceButtonWidget);
    d->radius = radius;
}

int FaceButtonWidget::getAngle() const
{
    Q_D(const FaceButtonWidget);
    return d->angle;
}

void FaceButtonWidget::setAngle(const int &angle)
{
    Q_D(FaceButtonWidget);
    d->angle = angle;
}

void FaceButtonWidget::startIdle()
{
    d_func()->setState(IDLE, false);
}

void FaceButtonWidget::startAutoOpen()
{
    d_func()->setState(AUTOOPEN, true);
}

void FaceButtonWidget::startAutoClose()
{
    d_func()->setState(AUTOCLOSE, true);
}

// The arc is drawn only in AUTOOPEN and AUTOCLOSE, so an animation still running here only
// repaints without showing.
void FaceButtonWidget::startHand()
{
    Q_D(FaceButtonWidget);
    d->state = HAND;
    update();
}

void FaceButtonWidget::startHandBlock()
{
    d_func()->setState(HANDBLOCK, false);
}

void FaceButtonWidget::paintEvent(QPaintEvent *event)
{
    Q_D(FaceButtonWidget);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With radius 35 the square is 70 x 70 at (2, 2), inside the 74 x 74 that showEvent fixes,
    // leaving 2 px on each side for the pens.
    const QRect square(2, 2, 2 * d->radius, 2 * d->radius);

    painter.setPen(QPen(Qt::white, 2));
    painter.drawArc(square, 0, 360 * 16);

    if (d->state == AUTOOPEN || d->state == AUTOCLOSE) {
        painter.setPen(QPen(Qt::red, 3));
        // drawArc takes sixteenths of a degree: angle 90 and arcSpan 45 give a start of 1440 and a
        // span of 720.
        painter.drawArc(square, d->angle * 16, FaceButtonWidgetPrivate::arcSpan * 16);
    }

    QFont font(QString::fromLatin1(velkaron::glyph::fontFamily));
    // Radius 35 gives a 30 pt glyph; qMax keeps the size at least 1 for radii of 5 or less.
    font.setPointSize(qMax(1, d->radius - 5));
    font.setWeight(QFont::Light);
    painter.setFont(font);
    painter.setPen((d->state == IDLE || d->state == AUTOCLOSE) ? Qt::white : Qt::gray);
    painter.drawText(square, Qt::AlignCenter, QString(velkaron::glyph::Eye));
    painter.end();

    QWidget::paintEvent(event);
}

void FaceButtonWidget::showEvent(QShowEvent *event)
{
    Q_D(FaceButtonWidget);
    // Radius 35 gives 74; a radius changed later takes effect on the next show.
    const int side = 2 * d->radius + 4;
    setFixedSize(side, side);
    QWidget::showEvent(event);
}

void FaceButtonWidget::mousePressEvent(QMouseEvent *event)
{
    Q_D(FaceButtonWidget);
    d->tap.press(*this, event->pos());
    QWidget::mousePressEvent(event);
}

void FaceButtonWidget::mouseReleaseEvent(QMouseEvent *event)
{
    Q_D(FaceButtonWidget);
    // clicked() is emitted only when the tracker accepts this release as the end of the press it
    // recorded.
    if (d->tap.release(*this, event->pos()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
