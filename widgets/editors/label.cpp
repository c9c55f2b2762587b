/*
 * Lets QLabel keep the text and caches an elided copy for the contents width on setText, on resize
 * and on every paint. In an eliding mode paintEvent draws the frame and the cached text itself.
 * The original picture is kept in the private object, and a copy scaled to the label is handed to
 * QLabel on setPixmap and on each resize.
 */
#include "label.h"
#include "label_p.h"

#include "toolkitstylesheet.h"

#include <QPainter>
#include <QResizeEvent>

Label::Label(QWidget *parent)
    : Label(*new LabelPrivate, parent)
{ }

Label::Label(const QString &text, QWidget *parent)
    : Label(*new LabelPrivate, parent)
{
    setText(text);
}

Label::Label(LabelPrivate &dd, QWidget *parent)
    : QLabel(parent)
    , d_ptr(&dd)
{
    d_ptr->q_ptr = this;
    velkaron::applyToolkitStyleSheet(this);
}

Label::~Label() = default;

void Label::setText(const QString &text)
{
    QLabel::setText(text);
    // contentsRect leaves out the frame and margins, so the elided text fits inside them.
    cacheElidedText(contentsRect().width());
}

void Label::setPixmap(const QPixmap &pixmap)
{
    Q_D(Label);
    d->pixmap = pixmap;
    d->showScaledPicture(size());
}

Qt::TextElideMode Label::elideMode() const
{
    return d_func()->elideMode;
}

void Label::setElideMode(Qt::TextElideMode mode)
{
    d_func()->elideMode = mode;
    updateGeometry();
}

void Label::cacheElidedText(const int &width)
{
    d_func()->elidedText
        = fontMetrics().elidedText(text(), elideMode(), width, Qt::TextShowMnemonic);
}

QSize Label::sizeHint() const
{
    // The hint never asks for more than the current width. With a 200x100 picture and a width of
    // 300, it asks for 300x150.
    return QSize(width(), heightForWidth(width()));
}

QSize Label::minimumSizeHint() const
{
    if (elideMode() == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(QStringLiteral("...")), metrics.height());
}

int Label::heightForWidth(int width) const
{
    Q_D(const Label);
    if (!d->hasPicture())
        return QLabel::heightForWidth(width);
    // Follows the picture's aspect ratio: a 400x300 picture at width 200 gives 200 * 300 / 400 =
    // 150.
    return int(double(width) * d->pixmap.height() / d->pixmap.width());
}

void Label::paintEvent(QPaintEvent *event)
{
    if (elideMode() == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    // Elided again at every paint: the text may have been set through QLabel's own setText.
    cacheElidedText(contentsRect().width());
    QPainter painter(this);
    drawFrame(&painter);
    // The label's alignment flags are passed through unchanged to position the cached text.
    painter.drawText(contentsRect(), int(alignment()), d_func()->elidedText);
}

void Label::resizeEvent(QResizeEvent *event)
{
    Q_D(Label);
    // Rescales from the kept original to the new size, so repeated resizes do not lose quality.
    if (d->hasPicture())
        d->showScaledPicture(event->size());
    cacheElidedText(contentsRect().width());
    QLabel::resizeEvent(event);
}

void LabelPrivate::showScaledPicture(const QSize &size)
{
    Q_Q(Label);
    if (!hasPicture()) {
        // Without a picture, the pixmap goes to QLabel as it is, without scaling.
        q->QLabel::setPixmap(pixmap);
        return;
    }
    q->QLabel::setPixmap(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
