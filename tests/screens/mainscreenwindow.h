#pragma once

// The main screen as a host shows it, over the whole of a window, with its private part open
// to the tests.

#include "velkaronmainscreen.h"
#include "velkaronmainscreen_p.h"

#include <QGridLayout>
#include <QSize>
#include <QWidget>

namespace velkaron::test {

class OpenMainScreen : public VelkaronMainScreen
{
public:
    using VelkaronMainScreen::VelkaronMainScreen;
    VelkaronMainScreenPrivate *d() const { return d_ptr.get(); }
};

struct MainScreenWindow
{
    explicit MainScreenWindow(const QSize &size = QSize(1280, 800));
    // Shows the window, and so starts the screen; false when it was not exposed.
    bool show();
    // The face panel's animation is over.
    bool faceSettled() const;

    QWidget window;
    OpenMainScreen *screen = nullptr;
};

// A finger pressed at `from` and moved to `to` on the widget, with the button held.
void swipe(QWidget *widget, const QPoint &from, const QPoint &to);

} // namespace velkaron::test
