#pragma once

// Private implementation of MenuWidget; not part of the library's API.

#include "menuwidget.h"

#include <QRect>

class QPropertyAnimation;
class QPushButton;
class QSignalMapper;
class QToolButton;

class MenuWidgetPrivate
{
    Q_DECLARE_PUBLIC(MenuWidget)

public:
    virtual ~MenuWidgetPrivate() = default;

    // A row of buttons in a centred flow layout, hidden until the menu is expanded.
    QWidget *createRow();
    // Takes the buttons out of the rows and the mapper; they are deleted once the event
    // loop runs again, since one of them may be delivering its clicked().
    void clearButtons();
    QToolButton *createButton(const QIcon &icon, bool big, const QString &systemName);
    // Inverts the state and animates to it.
    void toggle();
    void _q_slotFinishExpandMenu();

    static constexpr int animationDuration = 300;

    QPushButton *menuButton = nullptr;
    QWidget *bigRow = nullptr;
    QWidget *smallRow = nullptr;
    bool expanded = false;
    int lockedY = 0;
    QSize expandedSize;
    QSignalMapper *mapper = nullptr;
    QPropertyAnimation *animation = nullptr;

    MenuWidget *q_ptr = nullptr;
};
