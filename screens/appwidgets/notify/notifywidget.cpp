/*
 * Shows a text in a word-wrapped, margin-free label, shrinking the label's font until the text
 * fits, and clears it either at once or through a single-shot timer. showNotify() fits the font
 * and cancels that timer. hideNotify() either arms the timer or clears the text and puts
 * restoreFont back, and hiding the widget also clears it.
 */
#include "notifywidget.h"
#include "notifywidget_p.h"

#include "screenstylesheet.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

// Measures the wrapped text against the label's present rect and drops one pixel per round. For
// example, at 20 px a text that needs 16 px fits after four steps, while one that never fits stops
// at 13 px without a last check. A font sized in points reports a pixel size of -1 and comes back
// unchanged.
QFont NotifyWidgetPrivate::fittedFont(const QString &text) const
{
    QFont font = label->font();
    const QRect area = label->rect();
    while (font.pixelSize() > smallestPixelSize) {
        const QRect needed = QFontMetrics(font).boundingRect(
            area, Qt::TextWordWrap | Qt::AlignTop | Qt::AlignHCenter, text);
        if (area.width() >= needed.width() && area.height() >= needed.height())
            break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

NotifyWidget::NotifyWidget(QWidget *parent)
    : NotifyWidget(*new NotifyWidgetPrivate, parent)
{ }

NotifyWidget::NotifyWidget(NotifyWidgetPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(NotifyWidget);
    d->q_ptr = this;
    velkaron::applyScreenStyleSheet(this);

    d->label = new QLabel(this);
    d->label->setObjectName(QStringLiteral("lbl_notify"));
    d->label->setWordWrap(true);
    // The size is the label's own, not the sheet's: a sheet's font size would undo every fit
    // whenever the label is polished again.
    QFont font = d->label->font();
    font.setPixelSize(NotifyWidgetPrivate::startPixelSize);
    d->label->setFont(font);
    d->restoreFont = font;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->label);

    d->hideTimer = new QTimer(this);
    d->hideTimer->setSingleShot(true);
    // The timeout takes the immediate path, so a delayed clear ends exactly like hideNotify(0).
    connect(d->hideTimer, &QTimer::timeout, this, [this] { hideNotify(0); });
}

NotifyWidget::~NotifyWidget() = default;

bool NotifyWidget::isVisibleNotify() const
{
    Q_D(const NotifyWidget);
    return d->visibleNotify;
}

void NotifyWidget::setFontNotify(const QFont &font)
{
    Q_D(NotifyWidget);
    d->restoreFont = font;
}

QFont NotifyWidget::getFontNotify() const
{
    Q_D(const NotifyWidget);
    return d->label->font();
}

void NotifyWidget::showNotify(QString text)
{
    Q_D(NotifyWidget);
    d->visibleNotify = true;
    // Every "+" is removed from the copy. Fitting starts from the label's current font, so a
    // second text shown before a clear starts from the size the first one left.
    d->text = text.remove(QLatin1Char('+'));
    d->label->setFont(d->fittedFont(d->text));
    d->label->setText(d->text);
    // A delay armed for the previous text would otherwise clear this one.
    d->hideTimer->stop();
    update();
}

void NotifyWidget::hideNotify(int timeout)
{
    Q_D(NotifyWidget);
    // A negative delay counts as none.
    if (timeout > 0) {
        d->hideTimer->start(timeout);
        return;
    }
    d->visibleNotify = false;
    d->label->setFont(d->restoreFont);
    d->label->clear();
    update();
}

void NotifyWidget::hideEvent(QHideEvent *event)
{
    hideNotify(0);
    QWidget::hideEvent(event);
}
