/*
 * Builds and animates the expandable menu. The constructor stacks the menu button and two button
 * rows in a vertical layout; load() refills the rows with one tool button per listed application,
 * each mapped through a single QSignalMapper to its system name, so a click emits clicked(name)
 * and then toggles the menu. toggle() and showMenuWgt() animate the geometry, and only when that
 * animation finishes does _q_slotFinishExpandMenu set the size limits, switch the background and
 * show or hide the rows. expanded, lockedY and expandedSize carry state between these steps.
 */
#include "menuwidget.h"
#include "menuwidget_p.h"

#include "screenstylesheet.h"

#include <qtappframe/iapplication.h>
#include <qtvelkaronwidgets/flowlayout.h>

#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalMapper>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

QWidget *MenuWidgetPrivate::createRow()
{
    Q_Q(MenuWidget);
    auto *row = new QWidget(q);
    auto *layout = new FlowLayout(row, -1, -1, -1);
    layout->setAlignment(Qt::AlignHCenter);
    // Rows stay hidden while collapsed; _q_slotFinishExpandMenu shows them once an expansion has
    // ended.
    row->hide();
    return row;
}

void MenuWidgetPrivate::clearButtons()
{
    for (QWidget *row : {bigRow, smallRow}) {
        QLayout *layout = row->layout();
        // takeAt(0) until it returns null empties the layout from the front.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *button = item->widget()) {
                // With the mapping and the connection gone, the button can no longer reach the
                // mapper in the time before deleteLater runs.
                mapper->removeMappings(button);
                QObject::disconnect(button, nullptr, mapper, nullptr);
                // Hidden at once, since deletion waits for the event loop.
                button->hide();
                button->deleteLater();
            }
            // Deletes the layout item only; the button goes through deleteLater.
            delete item;
        }
    }
}

QToolButton *MenuWidgetPrivate::createButton(const QIcon &icon, bool big, const QString &systemName)
{
    Q_Q(MenuWidget);
    auto *button = new QToolButton(q);
    button->setObjectName(big ? QStringLiteral("btn_menu_big") : QStringLiteral("btn_menu_small"));
    button->setIcon(icon);
    (big ? bigRow : smallRow)->layout()->addWidget(button);
    mapper->setMapping(button, systemName);
    // The argument-less map() looks up the sender's mapping, so each button reports its own system
    // name.
    QObject::connect(button, &QToolButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
    return button;
}

void MenuWidgetPrivate::toggle()
{
    Q_Q(MenuWidget);
    // Flipped before animating, so getStateMenu reports the target state during the animation.
    expanded = !expanded;
    q->showMenuWgt(expanded);
}

void MenuWidgetPrivate::_q_slotFinishExpandMenu()
{
    Q_Q(MenuWidget);
    // The geometry is saved and reapplied because changing the size limits may resize the widget.
    const QRect geometry = q->geometry();
    if (expanded) {
        q->setAttribute(Qt::WA_NoSystemBackground, false);
        // Expanded, the size is pinned to expandedSize; collapsed, it may range from the menu
        // button's size up to expandedSize.
        q->setFixedSize(expandedSize);
    } else {
        q->setAttribute(Qt::WA_NoSystemBackground, true);
        q->setMinimumSize(menuButton->size());
        q->setMaximumSize(expandedSize);
    }
    bigRow->setVisible(expanded);
    smallRow->setVisible(expanded);
    q->setGeometry(geometry);
}

MenuWidget::MenuWidget(QWidget *parent)
    : MenuWidget(*new MenuWidgetPrivate, parent)
{ }

MenuWidget::MenuWidget(MenuWidgetPrivate &dd, QWidget *parent)
    : QWidget(parent)
    , d_ptr(&dd)
{
    Q_D(MenuWidget);
    d->q_ptr = this;
    velkaron::applyScreenStyleSheet(this);

    d->menuButton = new QPushButton(this);
    d->menuButton->setObjectName(QStringLiteral("btn_menu"));
    d->menuButton->setIcon(QIcon(QStringLiteral(":/libappframewidgets-v3/images/btn_menu.png")));
    connect(d->menuButton, &QPushButton::clicked, this, [d] { d->toggle(); });

    d->bigRow = d->createRow();
    d->smallRow = d->createRow();

    // The owner hears of the choice before the menu collapses.
    d->mapper = new QSignalMapper(this);
    connect(d->mapper, &QSignalMapper::mappedString, this, &MenuWidget::clicked);
    connect(d->mapper, &QSignalMapper::mappedString, this, [d] { d->toggle(); });

    // Animates the whole geometry, so position and size change together.
    d->animation = new QPropertyAnimation(this, "geometry", this);
    d->animation->setDuration(MenuWidgetPrivate::animationDuration);
    connect(
        d->animation, &QPropertyAnimation::finished, this, [d] { d->_q_slotFinishExpandMenu(); });

    auto *layout = new QVBoxLayout(this);
    // Spare height is weighted 1, 1, 2, 1, 3 from top to bottom, leaving the most space below the
    // small row.
    layout->setContentsMargins(50, 20, 50, 0);
    layout->setSpacing(0);
    layout->addWidget(d->menuButton, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addStretch(1);
    layout->addWidget(d->bigRow, 1);
    layout->addStretch(2);
    layout->addWidget(d->smallRow, 1);
    layout->addStretch(3);
}

MenuWidget::~MenuWidget() = default;

void MenuWidget::load(const QList<QSharedPointer<IApplication>> &applications,
    const QStringList &big, const QStringList &small)
{
    Q_D(MenuWidget);
    // Clearing first makes each call a replacement rather than an addition.
    d->clearButtons();
    for (const QSharedPointer<IApplication> &application : applications) {
        if (!application)
            continue;
        const IApplicationInfoPtr info = application->info();
        // Applications with no description or with type 0 get no button.
        if (!info || info->type() == 0)
            continue;
        const QString name = info->systemName();
        const bool isBig = big.contains(name);
        if (!isBig && !small.contains(name))
            continue;
        d->createButton(info->icon(), isBig, name);
    }
    // Resizes each row to the buttons it now holds.
    d->bigRow->adjustSize();
    d->smallRow->adjustSize();
}

void MenuWidget::showMenuWgt(const bool &expand)
{
    Q_D(MenuWidget);
    QRect from;
    QRect to;
    if (expand) {
        // Expanding starts at x 0 with the full width at the current y and animates to the top
        // left at the maximum size.
        from = QRect(0, y(), maximumWidth(), height());
        to = QRect(0, 0, maximumWidth(), maximumHeight());
        // The y to collapse back to: a menu at y 600 expands from there to y 0 and returns to y
        // 600.
        d->lockedY = y();
    } else {
        from = QRect(0, y(), width(), height());
        to = QRect(0, d->lockedY, minimumWidth(), minimumHeight());
    }
    emit signalShowMenu(expand);
    // Stopping first abandons an animation running the other way; the new one starts from the
    // current geometry.
    d->animation->stop();
    d->animation->setStartValue(from);
    d->animation->setEndValue(to);
    d->animation->start();
}

bool MenuWidget::getStateMenu() const
{
    Q_D(const MenuWidget);
    return d->expanded;
}

void MenuWidget::setStateMenu(const bool &expanded)
{
    Q_D(MenuWidget);
    // Only the flag changes; the next toggle inverts the stored value.
    d->expanded = expanded;
}

void MenuWidget::lockYcoordinate()
{
    Q_D(MenuWidget);
    d->lockedY = y();
}

void MenuWidget::lockExpandSize(const QSize &size)
{
    Q_D(MenuWidget);
    d->expandedSize = size;
}

QSize MenuWidget::getButtonSize() const
{
    Q_D(const MenuWidget);
    return d->menuButton->size();
}

void MenuWidget::paintEvent(QPaintEvent *event)
{
    Q_D(MenuWidget);
    // Expanded, the style sheet's background shows; collapsed, only the menu button does.
    if (d->expanded) {
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        // A plain QWidget subclass draws no style sheet background itself; drawing PE_Widget does.
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QWidget::paintEvent(event);
}
