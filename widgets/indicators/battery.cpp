/*
 * Draws the battery indicator from the state held in BatteryPrivate. Each setter that changes the
 * look stores its value, then renews the size hint and repaints. sizeHint and paintEvent use the
 * same private helpers, so the painted layout matches the hint. The glyph sits at the left of the
 * contents, and the text or the lightning glyph follows after a fixed spacing. The press and
 * release handlers act only while handlesTaps holds, and turn a left-button tap inside the widget
 * into a switch between percent and voltage.
 */
#include "battery.h"
#include "battery_p.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// One glyph for each fifth of the charge, from 0-20 % (empty) to 81-100 % (full).
const QChar chargeGlyphs[] = {
    velkaron::glyph::BatteryEmpty, velkaron::glyph::BatteryQuarter, velkaron::glyph::BatteryHalf,
    velkaron::glyph::BatteryThreeQuarters, velkaron::glyph::BatteryFull,
};

// The size of one line of text: its advance width by the font's full line height.
QSize lineSize(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

} // namespace

QString BatteryPrivate::text() const
{
    if (type == Battery::Percent)
        return QStringLiteral("%1%").arg(percent);
    return QStringLiteral("%1V").arg(voltage, 0, 'f', 2);
}

QFont BatteryPrivate::glyphFont() const
{
    Q_Q(const Battery);
    QFont font = q->font();
    // With the constructor's 20 px font this gives 24 px. The int conversion truncates, so 21 px
    // gives 25.
    font.setPixelSize(int(font.pixelSize() * 1.2));
    font.setFamily(QString::fromLatin1(velkaron::glyph::fontFamily));
    return font;
}

QSize BatteryPrivate::glyphSize() const
{
    return lineSize(glyphFont(), glyph);
}

QSize BatteryPrivate::textSize() const
{
    Q_Q(const Battery);
    // While charging, the lightning glyph takes the text's place whatever showText says, as
    // paintEvent does.
    return lineSize(q->font(), charging ? QString(velkaron::glyph::Lightning) : text());
}

bool BatteryPrivate::handlesTaps() const
{
    return switchEnabled && !charging;
}

Battery::Battery(QWidget *parent)
    : Battery(*new BatteryPrivate, parent)
{
}

Battery::Battery(BatteryPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    // Set first, because the private helpers reach the widget through Q_Q.
    d_ptr->q_ptr = this;
    QFont ownFont = font();
    ownFont.setPixelSize(20);
    setFont(ownFont);
    QPalette ownPalette = palette();
    ownPalette.setColor(QPalette::Text, Qt::white);
    setPalette(ownPalette);
}

Battery::~Battery() = default;

int Battery::percent() const
{
    return d_func()->percent;
}

void Battery::setPercent(const int &percent)
{
    Q_D(Battery);
    d->percent = qBound(0, percent, 100);
    // (percent - 1) / 20 picks the fifth. Both 0 and 20 give index 0, since -1 / 20 truncates to
    // 0; 21 gives 1 and 100 gives 4. The outer qBound keeps the index inside the five-entry table.
    d->glyph = chargeGlyphs[qBound(0, (d->percent - 1) / 20, 4)];
    // The text width can change with the value, so the hint is renewed before the repaint.
    updateGeometry();
    update();
}

double Battery::voltage() const
{
    return d_func()->voltage;
}

void Battery::setVoltage(const double &voltage)
{
    d_func()->voltage = voltage;
    updateGeometry();
    update();
}

bool Battery::isCharging() const
{
    return d_func()->charging;
}

void Battery::setCharging(const bool &charging)
{
    d_func()->charging = charging;
    updateGeometry();
    update();
}

bool Battery::isShowText() const
{
    return d_func()->showText;
}

void Battery::setShowText(const bool &showText)
{
    d_func()->showText = showText;
    updateGeometry();
    update();
}

bool Battery::isSwitchEnabled() const
{
    return d_func()->switchEnabled;
}

void Battery::setSwitchEnabled(const bool &enabled)
{
    // This changes only tap handling, not size or look, so there is no relayout or repaint.
    d_func()->switchEnabled = enabled;
}

Battery::Type Battery::type() const
{
    return d_func()->type;
}

void Battery::setType(const Type &type)
{
    d_func()->type = type;
    updateGeometry();
    update();
}

QSize Battery::sizeHint() const
{
    Q_D(const Battery);
    const QMargins margins = contentsMargins();
    // The margins and the spacing are added even when no text follows the glyph.
    QSize size = d->glyphSize()
        + QSize(margins.left() + margins.right() + d->spacing, margins.top() + margins.bottom());
    if (d->showText || d->charging)
        size += d->textSize();
    return size;
}

void Battery::mousePressEvent(QMouseEvent *event)
{
    Q_D(Battery);
    if (!d->handlesTaps()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Only a left press inside the widget is accepted; any other press goes on to the parent. The
    // release handler checks the button and the position again.
    event->setAccepted(event->button() == Qt::LeftButton && rect().contains(event->pos()));
}

void Battery::mouseReleaseEvent(QMouseEvent *event)
{
    Q_D(Battery);
    if (!d->handlesTaps()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) {
        event->ignore();
        return;
    }
    // Going through setType means the new text also renews the size hint and repaints.
    setType(d->type == Percent ? Voltage : Percent);
    event->accept();
}

void Battery::paintEvent(QPaintEvent *event)
{
    Q_D(Battery);
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(palette().color(QPalette::Text));

        const QFont glyphFont = d->glyphFont();
        QRect glyphRect = contentsRect();
        glyphRect.setWidth(d->glyphSize().width());
        painter.setFont(glyphFont);
        painter.drawText(glyphRect, Qt::AlignCenter, d->glyph);

        QRect textRect = contentsRect();
        // The text area starts one spacing right of the glyph's column and takes the rest of the
        // contents width.
        textRect.setLeft(glyphRect.x() + glyphRect.width() + d->spacing);
        if (d->charging) {
            painter.drawText(textRect, Qt::AlignCenter, QString(velkaron::glyph::Lightning));
        } else if (d->showText) {
            painter.setFont(font());
            painter.drawText(textRect, Qt::AlignCenter, d->text());
        }
    }
    QWidget::paintEvent(event);
}
