#include "screensstep.h"

#include <qtappframewidgets/camera.h>
#include <qtappframewidgets/menuwidget.h>
#include <qtappframewidgets/slideshowwidget.h>
#include <qtvelkaron/locations.h>
#include <qtvelkaronwidgets/promoviewerbase.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QToolButton>

#include <functional>

namespace host {

namespace {

const QSize screenSize(1280, 800);
const QStringList largeButtons {QStringLiteral("sample"), QStringLiteral("kiosk")};
const QStringList smallButtons {QStringLiteral("guide"), QStringLiteral("survey")};
constexpr int waitMs = 8000;

// Runs the event loop until `done` holds or the time is over; whether it holds.
bool waitFor(const std::function<bool()> &done, int timeoutMs = waitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void settle(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

QString save(QWidget *widget, const QString &name, QTextStream &out)
{
    const QString folder = Locations::path(Locations::Home) + QStringLiteral("/screens");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = widget->grab().save(path);
    out << "  saved " << name << ": " << (saved ? path : QStringLiteral("(failed)")) << Qt::endl;
    return saved ? path : QString();
}

QString slideName(const SlideshowWidget &slideshow)
{
    const auto *viewer = qobject_cast<const PromoViewerBase *>(slideshow.currentWidget());
    return viewer ? viewer->contentUrl().fileName() : QString();
}

} // namespace

bool showScreens(const QList<QSharedPointer<IApplication>> &applications, QTextStream &out)
{
    // Qt Quick (the video slides) draws with its software renderer without a display.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);

    out << "screens on the " << QGuiApplication::platformName() << " display" << Qt::endl;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velkaron screens"));
    window.resize(screenSize);
    auto *layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    auto *slideshow = new SlideshowWidget(&window);
    layout->addWidget(slideshow, 0, 0, 2, 2);
    auto *camera = new Camera(&window);
    camera->setFixedSize(384, 216);
    layout->addWidget(camera, 0, 1, Qt::AlignRight | Qt::AlignTop);
    // Over the others, at the bottom left, as on the main screen.
    auto *menu = new MenuWidget(&window);
    layout->addWidget(menu, 0, 0, 2, 2, Qt::AlignLeft | Qt::AlignBottom);
    menu->raise();
    menu->load(applications, largeButtons, smallButtons);
    out << "menu: listed large: " << largeButtons.join(QStringLiteral(", "))
        << "; small: " << smallButtons.join(QStringLiteral(", ")) << Qt::endl;
    out << "menu: " << menu->findChildren<QToolButton *>(QStringLiteral("btn_menu_big")).size()
        << " large and "
        << menu->findChildren<QToolButton *>(QStringLiteral("btn_menu_small")).size()
        << " small buttons" << Qt::endl;

    int shown = 0;
    QObject::connect(slideshow, &SlideshowWidget::slideStateChanged, slideshow,
        [&](SlideshowWidget::SlideState state) {
            if (state == SlideshowWidget::SlideShown) {
                ++shown;
                out << "slide shown: " << slideName(*slideshow) << " ("
                    << slideshow->currentWidget()->metaObject()->className() << ')' << Qt::endl;
            } else {
                out << (state == SlideshowWidget::SlideFinished ? "slide finished" : "slide failed")
                    << Qt::endl;
            }
        });
    QObject::connect(camera, &Camera::error, camera,
        [&](const QString &text) { out << "camera error: " << text << Qt::endl; });

    // The camera's first picture comes before the window shows: a camera painted while it
    // waits for one reports an empty error.
    const bool opened = camera->open();
    out << "camera: " << (opened ? "opened ImageSharedMemory" : "cannot open ImageSharedMemory")
        << Qt::endl;
    camera->start();
    const bool pictures = opened && waitFor([&] { return !camera->frame().isNull(); });

    window.show();
    menu->setMinimumSize(menu->getButtonSize());
    menu->setMaximumSize(window.size());
    menu->lockExpandSize(window.size());
    menu->lockYcoordinate();
    slideshow->load();
    slideshow->start();

    const bool slide = waitFor([&] { return shown >= 1; });
    settle(300);
    if (slide)
        save(&window, QStringLiteral("slideshow"), out);
    out << "camera: state " << camera->state() << ", pictures "
        << (pictures ? QStringLiteral("%1x%2")
                           .arg(camera->resolution().width())
                           .arg(camera->resolution().height())
                     : QStringLiteral("none"))
        << Qt::endl;
    if (pictures)
        save(camera, QStringLiteral("camera"), out);

    menu->setStateMenu(true);
    menu->showMenuWgt(true);
    const bool expanded = waitFor([&] { return menu->geometry() == window.rect(); });
    settle(100);
    out << "menu: " << (expanded ? "expanded" : "did not expand") << Qt::endl;
    if (expanded)
        save(&window, QStringLiteral("menu"), out);
    menu->setStateMenu(false);
    menu->showMenuWgt(false);

    waitFor([&] { return shown >= 2; });
    slideshow->stop();
    camera->stop();
    out << "screens: " << shown << " slides shown, camera "
        << (pictures ? "running" : "without pictures") << Qt::endl;
    return slide && pictures && expanded;
}

} // namespace host
