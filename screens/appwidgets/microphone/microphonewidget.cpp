/*
 * Animates the microphone indicator in three looks chosen by state: idle loops through picture
 * frames, voice and search send three coloured dots across the widget, and speak draws nothing.
 * Looping property animations drive each look, and every value change repaints; paintEvent reads
 * number or pos1 to pos3 back from the private part. The first dot starts at once, the other two
 * through single-shot timers. Showing and hiding both reset to idle, and animations start only
 * while the widget is visible.
 */
#include "microphonewidget.h"
#include "microphonewidget_p.h"

#include "screenstylesheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

// One colour per dot, in the same order as dotAnimations.
const QColor dotColours[3] = {
    QColor(62, 170, 213, 180),
    QColor(201, 88, 105, 234),
    QColor(72, 206, 50, 191),
};

} // namespace

QPropertyAnimation *MicrophoneWidgetPrivate::createAnimation(
    const QByteArray &property, int duration)
{
    Q_Q(MicrophoneWidget);
    // Writes the named property of q and is parented to q, so it is deleted with the widget.
    auto *animation = new QPropertyAnimation(q, property, q);
    animation->setDuration(duration);
    // Loops until stopAll stops it.
    animation->setLoopCount(-1);
    QObject::connect(
        animation, &QPropertyAnimation::valueChanged, q, qOverload<>(&QWidget::update));
    return animation;
}

void MicrophoneWidgetPrivate::stopAll()
{
    frameAnimation->stop();
    for (QPropertyAnimation *animation : dotAnimations)
        animation->stop();
    // Pending starts are stopped too, so a delayed dot cannot begin after the state has changed.
    for (QTimer *start : dotStarts)
        start->stop();
}

void MicrophoneWidgetPrivate::startDots(MicrophoneWidget::MicState dotState)
{
    Q_Q(MicrophoneWidget);
    // Calling the same state again does not restart the dots mid-run; moving from voice to search
    // does.
    if (state == dotState)
        return;
    state = dotState;
    stopAll();
    // While hidden only the state changes, and showEvent then resets to idle anyway.
    if (q->isVisible()) {
        dotAnimations[0]->start();
        for (QTimer *start : dotStarts)
            start->start();
    }
    q->update();
}

void MicrophoneWidgetPrivate::setDotRanges()
{
    Q_Q(MicrophoneWidget);
    const int width = q->width();
    // Each dot covers width + 100 px, so all three move at the same speed: at width 200 they run
    // -20 to 280, -50 to 250 and -80 to 220.
    const int ranges[3][2] = {{-20, width + 80}, {-50, width + 50}, {-80, width + 20}};
    for (int i = 0; i < 3; ++i) {
        dotAnimations[i]->setStartValue(ranges[i][0]);
        dotAnimations[i]->setEndValue(ranges[i][1]);
    }
}

const QPixmap &MicrophoneWidgetPrivate::frame() const
{
    // qBound keeps any number set from outside on a loaded frame: -3 shows frame 0 and 99 shows
    // the last.
    return frames.at(qBound(0, number, frameCount - 1));
}

MicrophoneWidget::MicrophoneWidget(QWidget *parent)
    : MicrophoneWidget(*new MicrophoneWidgetPrivate, parent)
{ }

MicrophoneWidget::MicrophoneWidget(MicrophoneWidgetPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(MicrophoneWidget);
    d->q_ptr = this;
    velkaron::applyScreenStyleSheet(this);

    // Files are numbered from 01 with two digits, so number 0 shows frame01.
    for (int i = 1; i <= MicrophoneWidgetPrivate::frameCount; ++i)
        d->frames.append(QPixmap(QStringLiteral(":/libappframewidgets-v3/images/mic/frame%1.png")
                                     .arg(i, 2, 10, QLatin1Char('0'))));

    d->frameAnimation = d->createAnimation("number", MicrophoneWidgetPrivate::frameDuration);
    d->frameAnimation->setStartValue(0);
    d->frameAnimation->setEndValue(MicrophoneWidgetPrivate::frameCount - 1);

    const QByteArray dots[3] = {"pos1", "pos2", "pos3"};
    for (int i = 0; i < 3; ++i) {
        d->dotAnimations[i] = d->createAnimation(dots[i], MicrophoneWidgetPrivate::dotDuration);
        d->dotAnimations[i]->setEasingCurve(QEasingCurve::OutInCubic);
    }
    for (int i = 0; i < 2; ++i) {
        d->dotStarts[i] = new QTimer(this);
        d->dotStarts[i]->setSingleShot(true);
        // The second dot waits dotDelay and the third twice that.
        d->dotStarts[i]->setInterval(MicrophoneWidgetPrivate::dotDelay * (i + 1));
        // With the animation as context, the connection ends when the animation is deleted.
        connect(d->dotStarts[i], &QTimer::timeout, d->dotAnimations[i + 1],
            [animation = d->dotAnimations[i + 1]] { animation->start(); });
    }
}

MicrophoneWidget::~MicrophoneWidget() = default;

int MicrophoneWidget::state() const
{
    Q_D(const MicrophoneWidget);
    return d->state;
}

int MicrophoneWidget::getNumber() const
{
    Q_D(const MicrophoneWidget);
    return d->number;
}

void MicrophoneWidget::setNumber(const int &number)
{
    Q_D(MicrophoneWidget);
    d->number = number;
}

int MicrophoneWidget::getPos1() const
{
    Q_D(const MicrophoneWidget);
    return d->pos1;
}

void MicrophoneWidget::setPos1(const int &pos)
{
    Q_D(MicrophoneWidget);
    d->pos1 = pos;
}

int MicrophoneWidget::getPos2() const
{
    Q_D(const MicrophoneWidget);
    return d->pos2;
}

void MicrophoneWidget::setPos2(const int &pos)
{
    Q_D(MicrophoneWidget);
    d->pos2 = pos;
}

int MicrophoneWidget::getPos3() const
{
    Q_D(const MicrophoneWidget);
    return d->pos3;
}

void MicrophoneWidget::setPos3(const int &pos)
{
    Q_D(MicrophoneWidget);
    d->pos3 = pos;
}

void MicrophoneWidget::startIdle()
{
    Q_D(MicrophoneWidget);
    d->state = MicIdle;
    // Stopping and then starting plays the frames again from the first.
    d->stopAll();
    if (isVisible())
        d->frameAnimation->start();
    update();
}

void MicrophoneWidget::startVoice()
{
    Q_D(MicrophoneWidget);
    d->startDots(MicVoice);
}

void MicrophoneWidget::startSearch()
{
    Q_D(MicrophoneWidget);
    d->startDots(MicSearch);
}

void MicrophoneWidget::startSpeak()
{
    Q_D(MicrophoneWidget);
    d->state = MicSpeak;
    // Every animation stops and paintEvent draws nothing in this state.
    d->stopAll();
    update();
}

void MicrophoneWidget::paintEvent(QPaintEvent *event)
{
    Q_D(MicrophoneWidget);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (d->state) {
    case MicIdle: {
        // Scaled to fit while keeping its aspect ratio and centred: a square frame in a 100 x 60
        // widget becomes 60 x 60 at x 20.
        const QPixmap picture
            = d->frame().scaled(size(), Qt::KeepAspectRatio, Qt::FastTransformation);
        QRect target(QPoint(), picture.size());
        target.moveCenter(rect().center());
        painter.drawPixmap(target, picture);
        break;
    }
    case MicVoice:
    case MicSearch: {
        painter.setPen(Qt::NoPen);
        // The dots are centred vertically; pos1 to pos3 are horizontal centres, so each left edge
        // is the centre minus half of dotSize.
        const int top = height() / 2 - MicrophoneWidgetPrivate::dotSize / 2;
        const int centres[3] = {d->pos1, d->pos2, d->pos3};
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(dotColours[i]);
            painter.drawEllipse(QRect(centres[i] - MicrophoneWidgetPrivate::dotSize / 2, top,
                MicrophoneWidgetPrivate::dotSize, MicrophoneWidgetPrivate::dotSize));
        }
        break;
    }
    case MicSpeak:
        break;
    }
    painter.end();
    QWidget::paintEvent(event);
}

void MicrophoneWidget::showEvent(QShowEvent *event)
{
    Q_D(MicrophoneWidget);
    // Dot ranges depend on the width, so they are recomputed on each show; a resize while shown
    // takes effect on the next show.
    d->setDotRanges();
    startIdle();
    QWidget::showEvent(event);
}

void MicrophoneWidget::hideEvent(QHideEvent *event)
{
    // Hidden, it stays idle and still.
    startIdle();
    QWidget::hideEvent(event);
}

void MicrophoneWidget::mousePressEvent(QMouseEvent *event)
{
    Q_D(MicrophoneWidget);
    d->tap.press(*this, event->pos());
    QWidget::mousePressEvent(event);
}

void MicrophoneWidget::mouseReleaseEvent(QMouseEvent *event)
{
    Q_D(MicrophoneWidget);
    // clicked() is emitted only when the tracker accepts this release as the end of the press it
    // recorded.
    if (d->tap.release(*this, event->pos()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
