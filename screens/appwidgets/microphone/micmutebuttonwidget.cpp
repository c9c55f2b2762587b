/*
 * Implements the mute switch. A click runs toggle(), which reads muted to choose a direction:
 * unmuting restores savedLevel through setDefaultMic, and muting first rereads the level if it is
 * still unknown, then sets 0 through setZeroMic. The glyph changes and muted flips last. The level
 * is saved once at construction, so unless saveDefaultMic is called again, unmuting restores that
 * level.
 */
#include "micmutebuttonwidget.h"
#include "micmutebuttonwidget_p.h"

#include "screenstylesheet.h"

#include <qtvelkaron/soundvolume.h>
#include <qtvelkaronwidgets/glyphs.h>

#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

void MicMuteButtonWidgetPrivate::toggle()
{
    Q_Q(MicMuteButtonWidget);
    if (muted) {
        q->setDefaultMic();
        button->setText(velkaron::glyph::MicrophoneOff);
    } else {
        // A known level is kept; only -1 is read again here.
        if (savedLevel < 0)
            q->saveDefaultMic();
        q->setZeroMic();
        button->setText(velkaron::glyph::Microphone);
    }
    // Flipped last so both branches above see the state being left.
    muted = !muted;
}

MicMuteButtonWidget::MicMuteButtonWidget(QWidget *parent)
    : MicMuteButtonWidget(*new MicMuteButtonWidgetPrivate, parent)
{ }

MicMuteButtonWidget::MicMuteButtonWidget(MicMuteButtonWidgetPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(MicMuteButtonWidget);
    d->q_ptr = this;
    velkaron::applyScreenStyleSheet(this);

    d->button = new QPushButton(QString(velkaron::glyph::MicrophoneOff), this);
    d->button->setObjectName(QStringLiteral("btn_mic_mute"));
    // The sheet's size rules take effect on polishing; the widget is as large as its button.
    d->button->ensurePolished();
    setFixedSize(d->button->size());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->button);
    connect(d->button, &QPushButton::clicked, this, [d] { d->toggle(); });

    // The level to restore on unmute, read once now.
    saveDefaultMic();
}

MicMuteButtonWidget::~MicMuteButtonWidget() = default;

bool MicMuteButtonWidget::getState() const
{
    Q_D(const MicMuteButtonWidget);
    return d->muted;
}

void MicMuteButtonWidget::setState(const bool &muted)
{
    Q_D(MicMuteButtonWidget);
    d->muted = muted;
}

void MicMuteButtonWidget::saveDefaultMic()
{
    Q_D(MicMuteButtonWidget);
    d->savedLevel = velkaron::getMicVolume();
}

void MicMuteButtonWidget::setDefaultMic()
{
    Q_D(MicMuteButtonWidget);
    // An unknown level of -1 is never passed on.
    if (d->savedLevel >= 0)
        velkaron::setMicVolume(d->savedLevel);
}

void MicMuteButtonWidget::setZeroMic()
{
    // savedLevel is left untouched, so the next unmute still restores it.
    velkaron::setMicVolume(0);
}

void MicMuteButtonWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Draws the style sheet's background, which a plain QWidget subclass does not do itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.end();
    QWidget::paintEvent(event);
}
