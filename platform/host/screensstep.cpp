/*
 * Builds a 1280 x 800 window holding the main screen, hands the screen the applications and a
 * speech service with its speech duration set to 10000, prints the screen's signals, and then
 * drives the screen through a fixed tour of slot calls and simulated touches. Tour keeps the
 * window, screen, speech service and stream by reference, so it must not outlive showMainScreen's
 * locals. Each tour step prints what it calls, checks the visible result and saves a PNG. A failed
 * check clears the overall result, but the tour goes on so that every picture is still taken.
 */
#include "screensstep.h"

#include "standinttsservice.h"
#include "waiting.h"

#include <qtappframewidgets/camera.h>
#include <qtappframewidgets/faceconfirmationwidget.h>
#include <qtappframewidgets/slideshowwidget.h>
#include <qtvelkaron/locations.h>
#include <qtvelkaronmainscreen/velkaronmainscreen.h>
#include <qtvelkaronwidgets/preview.h>
#include <qtvelkaronwidgets/promoviewerbase.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QQuickWindow>
#include <QToolButton>

namespace host {

namespace {

// The window's size in pixels; the swipe in Tour::run, from x 900 to x 700 at y 400, lies inside
// it.
const QSize screenSize(1280, 800);
// System names for the menu's large and small buttons, handed to setAppications and printed as
// given.
const QStringList largeButtons {QStringLiteral("sample"), QStringLiteral("kiosk")};
const QStringList smallButtons {QStringLiteral("guide"), QStringLiteral("survey")};
// Both spoken by the speech service and shown as the notification text during the speech step.
const QString greeting = QStringLiteral("Hello! I am Velka, the guide. How can I help you?");
// The timeout passed to every waitUntil in the tour.
constexpr int waitMs = 8000;
// The face panel's and the menu's animations, and a little more.
constexpr int animationMs = 400;

// What a visitor's finger does.
void tap(QWidget *widget, const QPoint &at)
{
    // Press, then release at the same point, with no move in between. The press reports LeftButton
    // as held and the release reports no buttons, as a real click does.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// One press at from, a single move to to with the left button still held, and a release at to, so
// the widget sees the whole travel as one move event.
void swipe(QWidget *widget, const QPoint &from, const QPoint &to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// One pass over the main screen's states, printing each slot call and check as it goes; m_ok
// collects every check.
class Tour
{
public:
    Tour(QWidget &window, VelkaronMainScreen &screen, StandinTTSService &speech, QTextStream &out)
        : m_window(window)
        , m_screen(screen)
        , m_speech(speech)
        , m_out(out)
    { }

    // The window as the visitor sees it, a promo preview over it included.
    bool save(const QString &name)
    {
        // mkpath also creates missing parents and does nothing if the folder exists; a failure
        // only shows later as a failed save.
        const QString folder = Locations::path(Locations::Home) + QStringLiteral("/screens");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        QImage picture = m_window.grab().toImage();
        QPainter painter(&picture);
        // Each visible Preview is grabbed on its own and painted at its position, by mapping its
        // origin to global coordinates and back into the window's.
        for (Preview *preview : m_window.findChildren<Preview *>()) {
            if (preview->isVisible())
                painter.drawImage(m_window.mapFromGlobal(preview->mapToGlobal(QPoint())),
                    preview->grab().toImage());
        }
        // Painting has to end before the image is saved.
        painter.end();
        const bool saved = picture.save(path);
        m_out << "  saved " << name << ": " << (saved ? path : QStringLiteral("(failed)"))
              << Qt::endl;
        return saved;
    }

    // Prints yes or no, folds the result into m_ok, and returns it so that a caller can also
    // branch on it.
    bool check(bool condition, const QString &what)
    {
        m_out << "  " << what << ": " << (condition ? "yes" : "no") << Qt::endl;
        m_ok = m_ok && condition;
        return condition;
    }

    void slot(const QString &call) { m_out << call << Qt::endl; }

    bool run();
    bool ok() const { return m_ok; }

private:
    // The first descendant of the screen of type T; with the default empty name any object name
    // matches, and the result is null when none is found.
    template<typename T> T *child(const QString &name = QString()) const
    {
        return m_screen.findChild<T *>(name);
    }

    QWidget &m_window;
    VelkaronMainScreen &m_screen;
    StandinTTSService &m_speech;
    QTextStream &m_out;
    bool m_ok = true;
};

bool Tour::run()
{
    auto *slideshow = child<SlideshowWidget>();
    // Waits until the slideshow's current page is a promo viewer whose content file name does not
    // begin with "logo".
    const bool slide = waitUntil(
        [slideshow] {
            const auto *viewer = qobject_cast<PromoViewerBase *>(slideshow->currentWidget());
            return viewer && !viewer->contentUrl().fileName().startsWith(QLatin1String("logo"));
        },
        waitMs);
    if (slide) {
        const auto *viewer = qobject_cast<PromoViewerBase *>(slideshow->currentWidget());
        m_out << "  slideshow: " << viewer->contentUrl().fileName() << Qt::endl;
    }
    check(slide, QStringLiteral("slideshow playing"));
    save(QStringLiteral("main-idle"));

    slot(QStringLiteral("showNotify(\"Welcome! Say hello to begin.\")"));
    m_screen.showNotify(QStringLiteral("Welcome! Say hello to begin."));
    save(QStringLiteral("main-banner"));
    slot(QStringLiteral("hideNotify()"));
    m_screen.hideNotify();

    // Each process flag is held for 700 ms before its picture and then cleared, so the next state
    // starts from idle.
    slot(QStringLiteral("setASRProcess(true)"));
    m_screen.setASRProcess(true);
    pause(700);
    save(QStringLiteral("main-listening"));
    slot(QStringLiteral("setASRProcess(false)"));
    m_screen.setASRProcess(false);
    slot(QStringLiteral("setSearchProcess(true)"));
    m_screen.setSearchProcess(true);
    pause(700);
    save(QStringLiteral("main-searching"));
    slot(QStringLiteral("setSearchProcess(false)"));
    m_screen.setSearchProcess(false);

    // The button named btn_mic serves as the cancel button; the tour expects it to show while
    // speech plays and while a script runs.
    auto *cancel = child<QPushButton>(QStringLiteral("btn_mic"));
    m_out << "speech: \"" << greeting << '"' << Qt::endl;
    m_speech.start(greeting);
    // Speech may start asynchronously, so this waits for it rather than testing at once.
    check(waitUntil([this] { return m_speech.isSpeaking(); }, waitMs), QStringLiteral("speaking"));
    m_screen.showNotify(greeting);
    check(cancel->isVisible(), QStringLiteral("cancel button shown"));
    save(QStringLiteral("main-speaking"));
    m_out << "visitor taps cancel" << Qt::endl;
    // The click leads to signalCancel, whose handler in printSignals cancels the speech; the check
    // below depends on that connection having been made before run.
    cancel->click();
    check(!m_speech.isSpeaking() && !cancel->isVisible(), QStringLiteral("speech cancelled"));
    m_screen.hideNotify();

    slot(QStringLiteral("setScriptProcess(true)"));
    m_screen.setScriptProcess(true);
    check(cancel->isVisible(), QStringLiteral("cancel button shown"));
    save(QStringLiteral("main-script"));
    slot(QStringLiteral("setScriptProcess(false)"));
    m_screen.setScriptProcess(false);

    auto face = FaceRectPtr::create();
    face->setIdTrack(7);
    // Fractions of the picture: x spans 0.35 to 0.65 and y spans 0.2 to 0.7, so the region
    // contains the point (0.5, 0.5), where the tap below lands relative to the panel.
    face->setRect(QRectF(0.35, 0.2, 0.3, 0.5));
    slot(QStringLiteral("setFaceRect(track 7 at 0.35, 0.2, 0.3 x 0.5)"));
    m_screen.setFaceRect({face});
    slot(QStringLiteral("setFace(true)"));
    m_screen.setFace(true);
    auto *chooser = child<FaceConfirmationWidget>();
    auto *camera = chooser->findChild<Camera *>();
    check(waitUntil([chooser] { return chooser->isVisible(); }, waitMs),
        QStringLiteral("face panel open"));
    // Tested outside check so that the resolution can be printed instead of yes or no, but it
    // still clears m_ok.
    const bool pictures = waitUntil([camera] { return !camera->frame().isNull(); }, waitMs);
    m_out << "  camera: "
          << (pictures ? QStringLiteral("%1x%2")
                             .arg(camera->resolution().width())
                             .arg(camera->resolution().height())
                       : QStringLiteral("no pictures"))
          << Qt::endl;
    m_ok = m_ok && pictures;
    save(QStringLiteral("main-face"));
    m_out << "visitor taps the face" << Qt::endl;
    tap(chooser, QPoint(chooser->width() / 2, chooser->height() / 2));
    slot(QStringLiteral("setFace(false)"));
    m_screen.setFace(false);
    check(waitUntil([chooser] { return !chooser->isVisible(); }, waitMs),
        QStringLiteral("face panel closed"));

    m_out << "visitor swipes to the left" << Qt::endl;
    // A 200 pixel leftward drag across the screen widget at a height of 400.
    swipe(&m_screen, QPoint(900, 400), QPoint(700, 400));
    const QList<QToolButton *> large
        = m_screen.findChildren<QToolButton *>(QStringLiteral("btn_menu_big"));
    check(!large.isEmpty() && waitUntil([&large] { return large.first()->isVisible(); }, waitMs),
        QStringLiteral("menu expanded"));
    // The menu's own picture once it has reached the window's size.
    pause(animationMs);
    save(QStringLiteral("main-menu"));
    // The list was fetched after the swipe; with no large buttons the tap is skipped, and the
    // check above has already failed.
    if (!large.isEmpty()) {
        m_out << "visitor taps the first large button" << Qt::endl;
        large.first()->click();
        pause(animationMs);
    }

    slot(QStringLiteral("loadPromo(welcome.png)"));
    m_screen.loadPromo(QUrl(QStringLiteral("welcome.png")));
    // The preview is looked up under the window rather than the screen.
    Preview *preview = m_window.findChild<Preview *>();
    check(preview && preview->isVisible(), QStringLiteral("promo shown"));
    pause(300);
    save(QStringLiteral("main-promo"));
    slot(QStringLiteral("setMediaVolume(40)"));
    m_screen.setMediaVolume(40);
    slot(QStringLiteral("restart()"));
    // The restart is expected to close the promo; the check also passes when no preview was ever
    // found.
    m_screen.restart();
    check(!preview || !preview->isVisible(), QStringLiteral("promo closed"));
    pause(300);
    save(QStringLiteral("main-restart"));
    return m_ok;
}

// Every connection uses the screen as its context, so it lasts as long as the screen. The lambdas
// hold out and speech by reference, so both must stay alive while the screen can emit.
void printSignals(VelkaronMainScreen &screen, StandinTTSService &speech, QTextStream &out)
{
    QObject::connect(&screen, &VelkaronMainScreen::signalCancel, &screen, [&] {
        out << "signal: signalCancel()" << Qt::endl;
        speech.cancel();
    });
    QObject::connect(&screen, &VelkaronMainScreen::signalPromoFinished, &screen,
        [&out] { out << "signal: signalPromoFinished()" << Qt::endl; });
    QObject::connect(
        &screen, &VelkaronMainScreen::signalMenuClicked, &screen, [&out](const QString &name) {
            out << "signal: signalMenuClicked(" << name << ')' << Qt::endl;
        });
    QObject::connect(
        &screen, &VelkaronMainScreen::signalSelectedFace, &screen, [&out](qlonglong track) {
            out << "signal: signalSelectedFace(" << track << ')' << Qt::endl;
        });
}

} // namespace

// On the offscreen platform this returns right after the tour; on a display it keeps processing
// events until the window is closed.
bool showMainScreen(const QList<QSharedPointer<IApplication>> &applications, QTextStream &out)
{
    // Qt Quick (the video slides) draws with its software renderer without a display.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    // Has to happen before the screen, and with it any Qt Quick window, is created.
    if (offscreen)
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);

    out << "main screen on the " << QGuiApplication::platformName() << " display" << Qt::endl;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velkaron"));
    window.resize(screenSize);
    // Zero margins let the screen fill the window; SetNoConstraint keeps the layout from resizing
    // the window to the screen's size hints.
    auto *layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto *screen = new VelkaronMainScreen(&window);
    layout->addWidget(screen);

    auto speech = QSharedPointer<StandinTTSService>::create();
    speech->setSpeechDuration(10000);
    screen->setAppications(applications, largeButtons, smallButtons);
    screen->setTTSService(speech);
    out << "main screen: applications, large: " << largeButtons.join(QStringLiteral(", "))
        << "; small: " << smallButtons.join(QStringLiteral(", ")) << Qt::endl;
    out << "main screen: speech service " << speech->metaObject()->className() << Qt::endl;
    // Connected before the window is shown and the tour starts, so that no signal is missed.
    printSignals(*screen, *speech, out);

    window.show();
    // Read after show, once the layout has sized the screen.
    out << "main screen: shown " << screen->width() << 'x' << screen->height() << Qt::endl;
    Tour tour(window, *screen, *speech, out);
    const bool ok = tour.run();
    out << "main screen: tour " << (ok ? "done" : "incomplete") << Qt::endl;

    if (!offscreen) {
        out << "main screen: close the window to end" << Qt::endl;
        while (window.isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return ok;
}

} // namespace host
