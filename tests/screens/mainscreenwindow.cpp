#include "mainscreenwindow.h"

#include "shownwidget.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QtTest>

namespace velkaron::test {

MainScreenWindow::MainScreenWindow(const QSize &size)
{
    window.resize(size);
    auto *layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window keeps the test's size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    screen = new OpenMainScreen(&window);
    layout->addWidget(screen);
}

bool MainScreenWindow::show()
{
    return showExposed(window);
}

bool MainScreenWindow::faceSettled() const
{
    return screen->d()->faceAnimation->state() == QAbstractAnimation::Stopped;
}

void swipe(QWidget *widget, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    // A move with the button held; without one a widget that does not track the mouse gets none.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace velkaron::test
