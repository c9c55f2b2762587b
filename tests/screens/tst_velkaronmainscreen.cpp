#include "areaholders.h"
#include "camera.h"
#include "cameraproducer.h"
#include "dialogcontrols.h"
#include "facebuttonwidget.h"
#include "faceconfirmationwidget.h"
#include "gallery.h"
#include "mainscreenwindow.h"
#include "menuwidget.h"
#include "messagecapture.h"
#include "microphonewidget.h"
#include "notifywidget.h"
#include "shownwidget.h"
#include "slideshowwidget.h"
#include "sounddevices.h"
#include "standinttsservice.h"
#include "testapplications.h"
#include "warningfreetest.h"
#include "writerprocess.h"

#include <qtvelkaronwidgets/editvalue.h>
#include <qtvelkaronwidgets/glyphs.h>
#include <qtvelkaronwidgets/promoviewerbase.h>

#include <QFrame>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using velkaron::test::AreaGuard;
using velkaron::test::MainScreenWindow;
using velkaron::test::MessageCapture;
using velkaron::test::NoSoundServer;
using velkaron::test::SoundDevices;
using velkaron::test::WriterProcess;

namespace {

using Eye = FaceButtonWidget;

// The stand-in speech service, with the number of receivers of its speaking signal.
class Speech : public StandinTTSService
{
public:
    // receivers() is QObject's protected count of connections to a signal, made public here.
    // replacedService reads it to prove that setting the same service twice leaves exactly one
    // connection, and that a dropped service keeps none.
    int speakingReceivers() const { return receivers(SIGNAL(process(QString, bool))); }
};

// Creates a fresh face record for setFaceRect. The track id is passed through as given, so callers
// can pack several fields into its 64 bits.
FaceRectPtr face(qint64 track, const QRectF &rect)
{
    auto face = FaceRectPtr::create();
    face->setIdTrack(track);
    face->setRect(rect);
    return face;
}

// findChild searches recursively by object name and yields null when no child matches. Callers
// dereference the result at once, so the name must exist on the screen.
QPushButton *button(const MainScreenWindow &fixture, const char *name)
{
    return fixture.screen->findChild<QPushButton *>(QLatin1String(name));
}

// What the visitor sees of the screen's event-driven parts, in one line.
QString seen(const MainScreenWindow &fixture)
{
    // Reads private widgets directly, so the string covers state with no public getter.
    const VelkaronMainScreenPrivate *d = fixture.screen->d();
    // The hidden marker is appended straight after the microphone's number, giving for example
    // "microphone 3 hidden". A visible microphone in state 0 reads "microphone 0".
    return QStringLiteral("banner '%1', microphone %2%3, cancel %4, eye %5, panel %6")
        .arg(d->banner->findChild<QLabel *>()->text())
        .arg(d->microphone->state())
        .arg(d->microphone->isHidden() ? QStringLiteral(" hidden") : QString())
        .arg(d->cancelButton->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"))
        .arg(d->eyeButton->state())
        .arg(d->faceOpen ? QStringLiteral("open") : QStringLiteral("closed"));
}

bool panelOpen(const MainScreenWindow &fixture)
{
    // Open means three things: the panel has grown to the slideshow's size, the player is visible,
    // and the slideshow is hidden behind it.
    const VelkaronMainScreenPrivate *d = fixture.screen->d();
    return d->facePanel->size() == d->slideshow->size() && !d->player->isHidden()
        && d->slideshow->isHidden();
}

bool panelClosed(const MainScreenWindow &fixture)
{
    // Closed only checks the collapsed size and the hidden player. faceAutoHide checks the
    // slideshow's return separately.
    const VelkaronMainScreenPrivate *d = fixture.screen->d();
    return d->facePanel->size() == d->closedFaceSize() && d->player->isHidden();
}

QStringList writerArguments()
{
    // The name matches the area claimed in initTestCase, without its leading slash. The writer
    // produces 640x360 frames at 25 per second.
    return {QStringLiteral("--name"), QStringLiteral("ImageSharedMemory"), QStringLiteral("--size"),
        QStringLiteral("640x360"), QStringLiteral("--rate"), QStringLiteral("25")};
}

} // namespace

/*
 * The main screen on the stand-in speech service, real applications, sound devices of the
 * test's own on the private sound server and the camera writer on "ImageSharedMemory": what
 * waits for the start, the cancel button, the face panel with the face presence, the eye
 * button and the auto-hide, swipes and the menu, the sound glyph and the speech controls, the
 * speech service's connections, restart, and the background.
 */
class TestVelkaronMainScreen : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void eventSlotsWaitForTheStart();
    void cancelButton_data();
    void cancelButton();
    void cancelButtonReportsCancel();
    void facePresence_data();
    void facePresence();
    void faceAutoHide();
    void facePanelOnTheCamera();
    void faceChooserSize_data();
    void faceChooserSize();
    void swipes_data();
    void swipes();
    void menuChoice();
    void soundGlyph_data();
    void soundGlyph();
    void soundGlyphRefreshedWhenTheDialogCloses();
    void speechControlsTakeTheServiceRate();
    void replacedService_data();
    void replacedService();
    void restartEndsDialogs();
    void background();
    void withoutParent();
    void gallery();

private:
    // Created in initTestCase and released in cleanupTestCase before the base class's cleanup
    // runs.
    std::unique_ptr<SoundDevices> m_devices;
    // Holds the shared-memory name for the whole run. initTestCase claims it before any writer
    // starts.
    AreaGuard m_area {QStringLiteral("/ImageSharedMemory")};
};

void TestVelkaronMainScreen::initTestCase()
{
    // The base class's setup runs first, before anything of this suite.
    WarningFreeTest::initTestCase();
    m_devices = std::make_unique<SoundDevices>(QStringLiteral("mainscreen"));
    // Without a ready server, every volume-dependent test would be meaningless, so the whole suite
    // stops here.
    QVERIFY2(m_devices->isReady(), "no sound devices of its own on the sound server");
    const QString held = velkaron::test::claimArea(m_area.name);
    // claimArea reports a problem as text. Empty text means the area is held.
    QVERIFY2(held.isEmpty(), qPrintable(held));
}

void TestVelkaronMainScreen::cleanupTestCase()
{
    // Drops the test's sound devices before the base class's cleanup.
    m_devices.reset();
    WarningFreeTest::cleanupTestCase();
}

// Until it is shown (or started) the screen ignores the robot's events, but keeps the script
// flag; hidden again, it ignores them again.
void TestVelkaronMainScreen::eventSlotsWaitForTheStart()
{
    // The fixture is not shown yet, so the screen counts as stopped.
    MainScreenWindow fixture;
    auto speech = QSharedPointer<Speech>::create();
    fixture.screen->setTTSService(speech);
    // The lambda captures by reference, so it can replay the same burst of events before and after
    // the start.
    const auto events = [&] {
        fixture.screen->showNotify(QStringLiteral("Hello"));
        fixture.screen->setASRProcess(true);
        fixture.screen->setFaceRect({face(1, QRectF(0, 0, 1, 1))});
        fixture.screen->setFace(true);
        emit speech->process(QStringLiteral("Hi"), true);
    };
    // Snapshot of the untouched screen. Every check up to the first speech compares against it.
    const QString quiet = seen(fixture);
    events();
    QCOMPARE(seen(fixture), quiet);
    // The script flag is accepted while stopped, but nothing visible changes until speech later
    // ends.
    fixture.screen->setScriptProcess(true);
    QCOMPARE(seen(fixture), quiet);

    // Showing alone does not replay the ignored events, so the snapshot still matches.
    QVERIFY(fixture.show());
    QCOMPARE(seen(fixture), quiet);
    // Nor did it keep the faces.
    QSignalSpy selected(fixture.screen, &VelkaronMainScreen::signalSelectedFace);
    FaceConfirmationWidget *chooser = fixture.screen->d()->faceChooser;
    QTest::mouseClick(chooser, Qt::LeftButton, Qt::NoModifier, chooser->rect().center());
    // The faces sent while stopped were dropped, so a click on the chooser's centre reports no
    // selection.
    QCOMPARE(selected.count(), 0);
    // The script that began while stopped keeps the cancel button once speech ends.
    emit speech->process(QStringLiteral("Hi"), true);
    emit speech->process(QStringLiteral("Hi"), false);
    QCOMPARE(seen(fixture),
        QStringLiteral("banner '', microphone 0, cancel shown, eye 0, panel closed"));
    // After the start the same burst takes effect: the banner shows "Hello", speech hides the
    // microphone in state 3, the eye takes state 1 and the panel opens.
    events();
    QCOMPARE(seen(fixture),
        QStringLiteral("banner 'Hello', microphone 3 hidden, cancel shown, eye 1, panel open"));

    // Hidden, it is stopped again.
    fixture.window.hide();
    fixture.screen->setFace(false);
    fixture.screen->showNotify(QStringLiteral("Bye"));
    emit speech->process(QStringLiteral("Hi"), false);
    QCOMPARE(seen(fixture),
        QStringLiteral("banner '', microphone 3 hidden, cancel shown, eye 1, panel open"));
}

// Each row lists the steps in order and whether btn_mic should be visible at the end. The button
// stays while either speech or a script is running, and goes only when both are over.
void TestVelkaronMainScreen::cancelButton_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("shown");

    QTest::newRow("speaking") << QStringList {"speak"} << true;
    QTest::newRow("spoken") << QStringList {"speak", "silent"} << false;
    QTest::newRow("script") << QStringList {"script"} << true;
    QTest::newRow("script over") << QStringList {"script", "noscript"} << false;
    QTest::newRow("speech ends while a script runs")
        << QStringList {"script", "speak", "silent"} << true;
    QTest::newRow("script ends while speaking")
        << QStringList {"speak", "script", "noscript"} << true;
    QTest::newRow("both over") << QStringList {"speak", "script", "noscript", "silent"} << false;
    QTest::newRow("script over without one begun") << QStringList {"noscript"} << false;
}

// Replays the steps on a shown screen, tracking locally whether speech is running.
void TestVelkaronMainScreen::cancelButton()
{
    QFETCH(QStringList, events);
    QFETCH(bool, shown);

    MainScreenWindow fixture;
    auto speech = QSharedPointer<Speech>::create();
    fixture.screen->setTTSService(speech);
    QVERIFY(fixture.show());
    MicrophoneWidget *microphone = fixture.screen->d()->microphone;
    bool speaking = false;
    for (const QString &event : events) {
        if (event == QLatin1String("speak")) {
            speech->start(QStringLiteral("Hello"));
            // Polled, since the service's speaking state may not hold immediately after start.
            QTRY_VERIFY(speech->isSpeaking());
            speaking = true;
        } else if (event == QLatin1String("silent")) {
            speech->finishSpeech();
            speaking = false;
        } else {
            // Any other step sets the script flag: true for "script", false for "noscript".
            fixture.screen->setScriptProcess(event == QLatin1String("script"));
        }
        // The indicator makes way for the speech.
        QCOMPARE(microphone->isHidden(), speaking);
        QCOMPARE(microphone->state(),
            int(speaking ? MicrophoneWidget::MicSpeak : MicrophoneWidget::MicIdle));
    }
    // Checked once, after all steps.
    QCOMPARE(!button(fixture, "btn_mic")->isHidden(), shown);
}

void TestVelkaronMainScreen::cancelButtonReportsCancel()
{
    // A shown screen with a running script, so btn_mic is visible and clickable.
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    fixture.screen->setScriptProcess(true);
    QSignalSpy cancel(fixture.screen, &VelkaronMainScreen::signalCancel);
    QTest::mouseClick(button(fixture, "btn_mic"), Qt::LeftButton);
    // One click reports exactly one cancel.
    QCOMPARE(cancel.count(), 1);
}

void TestVelkaronMainScreen::facePresence_data()
{
    // Before: how the eye got its state ("eye": a click, "face": a face seen, "autohide": the
    // panel's time ran out, "menu": the menu expanded).
    QTest::addColumn<QStringList>("before");
    // present is the value passed to setFace. eye, open and autoHide are the expected eye state,
    // panel state and auto-hide timer activity right after that call.
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("eye");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("autoHide");

    // A face seen by the robot opens the panel automatically and arms the auto-hide timer. An eye
    // opened by hand (HANDBLOCK) stays open with no timer. Losing the face returns the eye to IDLE
    // and closes the panel.
    QTest::newRow("idle, a face") << QStringList() << true << int(Eye::AUTOOPEN) << true << true;
    QTest::newRow("auto open, a face again")
        << QStringList {"face"} << true << int(Eye::AUTOOPEN) << true << true;
    QTest::newRow("auto close, a face")
        << QStringList {"face", "autohide"} << true << int(Eye::AUTOOPEN) << true << true;
    QTest::newRow("hand, a face") << QStringList {"eye"} << true << int(Eye::HANDBLOCK) << true
                                  << false;
    QTest::newRow("hand block, a face")
        << QStringList {"eye", "face"} << true << int(Eye::HANDBLOCK) << true << false;
    QTest::newRow("auto open, no face")
        << QStringList {"face"} << false << int(Eye::IDLE) << false << false;
    QTest::newRow("hand, no face")
        << QStringList {"eye"} << false << int(Eye::IDLE) << false << false;
    // With the menu expanded, the eye still goes to AUTOOPEN, but the panel must keep its
    // geometry.
    QTest::newRow("menu expanded, a face: the panel stays")
        << QStringList {"menu"} << true << int(Eye::AUTOOPEN) << false << true;
}

void TestVelkaronMainScreen::facePresence()
{
    QFETCH(QStringList, before);
    QFETCH(bool, present);
    QFETCH(int, eye);
    QFETCH(bool, open);
    QFETCH(bool, autoHide);

    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    VelkaronMainScreenPrivate *d = fixture.screen->d();
    for (const QString &step : before) {
        if (step == QLatin1String("eye")) {
            // A click inside the eye button opens the panel by hand.
            QTest::mouseClick(d->eyeButton, Qt::LeftButton, Qt::NoModifier, QPoint(37, 37));
        } else if (step == QLatin1String("face")) {
            fixture.screen->setFace(true);
        } else if (step == QLatin1String("autohide")) {
            // Restarting the timer with zero fires it at the next event-loop pass, forcing the
            // auto-hide without waiting the full interval.
            d->faceAutoHideTimer->start(0);
            QTRY_COMPARE(d->eyeButton->state(), int(Eye::AUTOCLOSE));
        } else if (step == QLatin1String("menu")) {
            // A 100 px left swipe, well past the 25 px threshold in swipes, expands the menu.
            velkaron::test::swipe(fixture.screen, QPoint(600, 400), QPoint(500, 400));
            QVERIFY(d->menu->getStateMenu());
        }
        // Every step waits for the panel's animation to settle, so the next step starts from a
        // stable geometry.
        QTRY_VERIFY(fixture.faceSettled());
    }
    // Kept for the menu row, where the panel must not move.
    const QRect panelBefore = d->facePanel->geometry();

    MessageCapture log;
    fixture.screen->setFace(present);
    // Exactly one log line per setFace call, carrying the value passed.
    QCOMPARE(log.texts(), QStringList {present ? "SETFACE true" : "SETFACE false"});
    QCOMPARE(d->eyeButton->state(), eye);
    QCOMPARE(d->faceAutoHideTimer->isActive(), autoHide);
    QTRY_VERIFY(fixture.faceSettled());
    // The menu row compares geometry because the open/closed helpers do not apply while the menu
    // covers the screen.
    if (before.contains(QLatin1String("menu")))
        QCOMPARE(d->facePanel->geometry(), panelBefore);
    else
        QVERIFY(open ? panelOpen(fixture) : panelClosed(fixture));
}

// Five seconds after a face, the panel closes by itself and the eye shows it.
void TestVelkaronMainScreen::faceAutoHide()
{
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    VelkaronMainScreenPrivate *d = fixture.screen->d();
    fixture.screen->setFace(true);
    // The default interval is checked before it is shortened.
    QCOMPARE(d->faceAutoHideTimer->interval(), 5000);
    QTRY_VERIFY(fixture.faceSettled() && panelOpen(fixture));

    // The shorter interval takes effect on the next setFace, which restarts the timer. The panel
    // then closes after about 200 ms.
    d->faceAutoHideInterval = 200;
    fixture.screen->setFace(true);
    QTRY_COMPARE(d->eyeButton->state(), int(Eye::AUTOCLOSE));
    QTRY_VERIFY(fixture.faceSettled() && panelClosed(fixture));
    // Closing the panel brings the slideshow back.
    QVERIFY(!d->slideshow->isHidden());

    // The eye opens it by hand, and closes it again.
    MessageCapture log;
    QTest::mouseClick(d->eyeButton, Qt::LeftButton, Qt::NoModifier, QPoint(37, 37));
    // A hand click puts the eye in HANDBLOCK and reopens the panel.
    QCOMPARE(d->eyeButton->state(), int(Eye::HANDBLOCK));
    QTRY_VERIFY(fixture.faceSettled() && panelOpen(fixture));
    QTest::mouseClick(d->eyeButton, Qt::LeftButton, Qt::NoModifier, QPoint(37, 37));
    QTRY_VERIFY(fixture.faceSettled() && panelClosed(fixture));
    // The two clicks produce exactly these two log lines, in this order.
    QCOMPARE(log.texts().filter(QStringLiteral("FACE_WGT_VISIBLE")),
        QStringList({"FACE_WGT_VISIBLE false", "FACE_WGT_VISIBLE true"}));
}

// The open panel shows the writer's picture; a tapped face is reported, its track widened.
void TestVelkaronMainScreen::facePanelOnTheCamera()
{
    WriterProcess writer;
    // On failure, the writer's own output becomes the test's message.
    QVERIFY2(writer.start(writerArguments()), qPrintable(writer.output()));
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    VelkaronMainScreenPrivate *d = fixture.screen->d();
    Camera *camera = d->faceChooser->findChild<Camera *>();
    fixture.screen->setFace(true);
    QTRY_VERIFY(fixture.faceSettled() && panelOpen(fixture));
    // A camera frame may take a while to arrive through shared memory, hence the 5 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(!camera->frame().isNull(), 5000);

    // The id packs 5 in the upper 32 bits and 77 in the lower: 5 << 32 | 77 = 21474836557. The
    // rect spans 0.25 to 0.75 in both axes, so the chooser's centre falls inside the face.
    fixture.screen->setFaceRect({face(qint64(5) << 32 | 77, QRectF(0.25, 0.25, 0.5, 0.5))});
    QSignalSpy selected(fixture.screen, &VelkaronMainScreen::signalSelectedFace);
    QTest::mouseClick(
        d->faceChooser, Qt::LeftButton, Qt::NoModifier, d->faceChooser->rect().center());
    QCOMPARE(selected.count(), 1);
    // Only the lower 32 bits, 77, are reported.
    QCOMPARE(selected.first().first().toLongLong(), qlonglong(77));

    fixture.screen->setFace(false);
    QTRY_VERIFY(fixture.faceSettled() && panelClosed(fixture));
    // Closing the panel stops the camera's producer.
    QCOMPARE(camera->state(), int(CameraProducer::ProducerStopped));
}

void TestVelkaronMainScreen::faceChooserSize_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("slideshow");
    QTest::addColumn<QSize>("chooser");
    // Columns of 50 px beside the slideshow, 20 px above it and the 100 px banner below.
    QTest::newRow("1920 x 1080") << QSize(2020, 1200) << QSize(1920, 1080) << QSize(1653, 930);
    QTest::newRow("1280 x 680") << QSize(1380, 800) << QSize(1280, 680) << QSize(942, 530);
    QTest::newRow("lower than 150 px") << QSize(1000, 240) << QSize(900, 120) << QSize(0, 0);
}

void TestVelkaronMainScreen::faceChooserSize()
{
    QFETCH(QSize, window);
    QFETCH(QSize, slideshow);
    QFETCH(QSize, chooser);

    // The fixture is sized to the row's window.
    MainScreenWindow fixture(window);
    QVERIFY(fixture.show());
    const VelkaronMainScreenPrivate *d = fixture.screen->d();
    QCOMPARE(d->slideshow->size(), slideshow);
    // The panel may grow no larger than the slideshow it covers when open.
    QCOMPARE(d->facePanel->maximumSize(), slideshow);
    QCOMPARE(d->faceChooser->size(), chooser);
}

void TestVelkaronMainScreen::swipes_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("distance");
    QTest::addColumn<bool>("expandedAfter");

    // A swipe opens or closes the menu only when it travels more than 25 px in the matching
    // direction: left opens a closed menu and right closes an open one. A swipe the other way
    // changes nothing.
    QTest::newRow("26 px left opens") << false << -26 << true;
    QTest::newRow("25 px left does not") << false << -25 << false;
    QTest::newRow("right on a closed menu") << false << 200 << false;
    QTest::newRow("26 px right closes") << true << 26 << false;
    QTest::newRow("25 px right does not") << true << 25 << true;
    QTest::newRow("left on an open menu") << true << -200 << true;
}

void TestVelkaronMainScreen::swipes()
{
    QFETCH(bool, expanded);
    QFETCH(int, distance);
    QFETCH(bool, expandedAfter);

    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    const VelkaronMainScreenPrivate *d = fixture.screen->d();
    // The same start point serves the preparing swipe and the measured one.
    const QPoint start(640, 400);
    if (expanded) {
        velkaron::test::swipe(fixture.screen, start, start - QPoint(100, 0));
        // Waits until the menu has grown to cover the whole window before measuring the second
        // swipe.
        QTRY_COMPARE(d->menu->geometry(), fixture.window.rect());
    }
    QCOMPARE(d->menu->getStateMenu(), expanded);
    velkaron::test::swipe(fixture.screen, start, start + QPoint(distance, 0));
    QCOMPARE(d->menu->getStateMenu(), expandedAfter);
    // The face panel and the slideshow make way for the open menu.
    QCOMPARE(d->facePanel->isHidden(), expandedAfter);
    QCOMPARE(d->slideshow->isHidden(), expandedAfter);
}

void TestVelkaronMainScreen::menuChoice()
{
    MainScreenWindow fixture;
    // The first list names the applications expected from the large menu buttons. menuChoice
    // accepts either of its two names.
    fixture.screen->setAppications(velkaron::test::sampleApplications(),
        {QStringLiteral("sample"), QStringLiteral("kiosk")},
        {QStringLiteral("guide"), QStringLiteral("survey")});
    QVERIFY(fixture.show());
    const VelkaronMainScreenPrivate *d = fixture.screen->d();
    velkaron::test::swipe(fixture.screen, QPoint(640, 400), QPoint(540, 400));
    // Waits until the expanded menu fills the window, so its buttons are in place to click.
    QTRY_COMPARE(d->menu->geometry(), fixture.window.rect());
    QSignalSpy chosen(fixture.screen, &VelkaronMainScreen::signalMenuClicked);
    const QList<QToolButton *> large
        = d->menu->findChildren<QToolButton *>(QStringLiteral("btn_menu_big"));
    QVERIFY(!large.isEmpty());
    QTest::mouseClick(large.first(), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QVERIFY(QStringList({"sample", "kiosk"}).contains(chosen.first().first().toString()));
    // A choice also collapses the menu.
    QVERIFY(!d->menu->getStateMenu());
}

void TestVelkaronMainScreen::soundGlyph_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<QChar>("glyph");
    QTest::newRow("0 %") << 0 << velkaron::glyph::VolumeOff;
    QTest::newRow("50 %") << 50 << velkaron::glyph::VolumeUp;
    // A volume of -1 stands for running with no sound server. The glyph then falls back to
    // VolumeOff.
    QTest::newRow("no server") << -1 << velkaron::glyph::VolumeOff;
}

void TestVelkaronMainScreen::soundGlyph()
{
    QFETCH(int, volume);
    QFETCH(QChar, glyph);

    // Held until the test ends, so the screen is built while no server is reachable.
    std::unique_ptr<NoSoundServer> none;
    if (volume < 0)
        none = std::make_unique<NoSoundServer>();
    else
        QVERIFY(m_devices->setSinkVolume(volume));
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    QPushButton *controls = button(fixture, "btn_controls");
    QCOMPARE(controls->text(), QString(glyph));
    // The glyph is only meaningful in that icon font.
    QCOMPARE(QFontInfo(controls->font()).family(), QStringLiteral("FontAwesome"));
}

void TestVelkaronMainScreen::soundGlyphRefreshedWhenTheDialogCloses()
{
    QVERIFY(m_devices->setSinkVolume(50));
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    QPushButton *controls = button(fixture, "btn_controls");
    QCOMPARE(controls->text(), QString(velkaron::glyph::VolumeUp));
    QTest::mouseClick(controls, Qt::LeftButton);
    DialogControls *dialog = fixture.screen->d()->dialog;
    QVERIFY(dialog->isVisible());
    // A volume change while the dialog is open does not update the glyph yet.
    QVERIFY(m_devices->setSinkVolume(0));
    QCOMPARE(controls->text(), QString(velkaron::glyph::VolumeUp));
    dialog->reject();
    // Rejecting the dialog re-reads the volume, so the glyph switches to VolumeOff.
    QCOMPARE(controls->text(), QString(velkaron::glyph::VolumeOff));
}

void TestVelkaronMainScreen::speechControlsTakeTheServiceRate()
{
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    DialogControls *dialog = fixture.screen->d()->dialog;
    // The first EditValue in the dialog is the rate editor, as the rest of this test relies on.
    EditValue *rate = dialog->findChildren<EditValue *>().first();

    // Without a service the dialog opens as it is.
    QTest::mouseClick(button(fixture, "btn_controls"), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    // With no service set, the editor shows 0.
    QCOMPARE(rate->getValue(), 0.0);
    dialog->reject();

    auto speech = QSharedPointer<Speech>::create();
    speech->setRate(5);
    fixture.screen->setTTSService(speech);
    QTest::mouseClick(button(fixture, "btn_controls"), Qt::LeftButton);
    // Opening the dialog again loads the new service's rate of 5.
    QCOMPARE(rate->getValue(), 5.0);
    rate->slotUpValue();
    // One step up goes straight back to the service as 6.
    QCOMPARE(speech->rate(), 6);
    dialog->reject();
}

void TestVelkaronMainScreen::replacedService_data()
{
    QTest::addColumn<QString>("second");
    // The second service handed to the screen: the first one again, a different one, or a null
    // pointer for "none".
    QTest::newRow("the same again") << "same";
    QTest::newRow("another") << "another";
    QTest::newRow("none") << "none";
}

// One speaking handler and one rate change per step, on the latest service only.
void TestVelkaronMainScreen::replacedService()
{
    QFETCH(QString, second);

    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    auto first = QSharedPointer<Speech>::create();
    auto other = QSharedPointer<Speech>::create();
    fixture.screen->setTTSService(first);
    // Stays null in the "none" row, so the screen is left with no service.
    QSharedPointer<Speech> current;
    if (second == QLatin1String("same"))
        current = first;
    else if (second == QLatin1String("another"))
        current = other;
    fixture.screen->setTTSService(current);

    // Each service has one speaking connection while it is current and none once dropped. Setting
    // the same service twice still leaves only one connection.
    QCOMPARE(first->speakingReceivers(), current == first ? 1 : 0);
    QCOMPARE(other->speakingReceivers(), current == other ? 1 : 0);
    // Clears the recorded calls from the setup, so only the rate step below is counted.
    first->calls().clear();
    other->calls().clear();
    EditValue *rate = fixture.screen->d()->dialog->findChildren<EditValue *>().first();
    rate->slotUpValue();
    // The rate step reaches only the current service, exactly once.
    QCOMPARE(first->calls().count(QStringLiteral("setRate")), current == first ? 1 : 0);
    QCOMPARE(other->calls().count(QStringLiteral("setRate")), current == other ? 1 : 0);

    // The dropped service's speech shows nothing.
    emit first->process(QStringLiteral("Hi"), true);
    // Speech from the first service shows the cancel button only when that service is still
    // current.
    QCOMPARE(button(fixture, "btn_mic")->isHidden(), current != first);
}

void TestVelkaronMainScreen::restartEndsDialogs()
{
    MainScreenWindow fixture;
    QVERIFY(fixture.show());
    VelkaronMainScreenPrivate *d = fixture.screen->d();

    // The speech controls on top: the active modal dialog, ended with 2.
    QSignalSpy controlsDone(d->dialog, &QDialog::finished);
    QTest::mouseClick(button(fixture, "btn_controls"), Qt::LeftButton);
    QVERIFY(d->dialog->isVisible());
    fixture.screen->restart();
    QVERIFY(!d->dialog->isVisible());
    QCOMPARE(controlsDone.count(), 1);
    // takeFirst empties the spy, so the later count of 1 refers only to the second round.
    QCOMPARE(controlsDone.takeFirst().first().toInt(), 2);
    auto *splash = qobject_cast<PromoViewerBase *>(d->slideshow->currentWidget());
    QVERIFY(splash);
    // After a restart, the slideshow's current page is a promo viewer showing logo-full.png.
    QCOMPARE(splash->contentUrl().fileName(), QStringLiteral("logo-full.png"));

    // A question of the host's over them: the question ends with 2, the controls with 0.
    QTest::mouseClick(button(fixture, "btn_controls"), Qt::LeftButton);
    // A modal dialog of the host's, opened over the controls as the topmost one.
    QDialog question(&fixture.window);
    QSignalSpy questionDone(&question, &QDialog::finished);
    question.open();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    fixture.screen->restart();
    // The topmost dialog ends with 2 and the controls beneath it end with 0, each exactly once.
    QCOMPARE(questionDone.count(), 1);
    QCOMPARE(questionDone.first().first().toInt(), 2);
    QCOMPARE(controlsDone.count(), 1);
    QCOMPARE(controlsDone.first().first().toInt(), 0);
}

// The background picture fills the screen, scaled by the window's size.
void TestVelkaronMainScreen::background()
{
    MainScreenWindow fixture;
    // The background texture is already scaled to the fixture's window before showing.
    QCOMPARE(fixture.screen->palette().window().texture().size(), QSize(1422, 800));
    QVERIFY(fixture.show());
    const QImage image = fixture.screen->grab().toImage();
    // Left of the slideshow, below the menu button: only the background.
    const QColor colour = image.pixelColor(20, 300);
    QVERIFY2(colour.green() > colour.red() && colour.blue() > colour.red() && colour.value() < 128,
        qPrintable(colour.name()));
}

void TestVelkaronMainScreen::withoutParent()
{
    VelkaronMainScreen screen;
    // The screen's own size at construction.
    QCOMPARE(screen.palette().window().texture().size(), QSize(853, 480));
    QVERIFY(velkaron::test::showExposed(screen, QSize(1024, 600)));
    QTest::mouseClick(
        screen.findChild<QPushButton *>(QStringLiteral("btn_controls")), Qt::LeftButton);
    auto *dialog = screen.findChild<DialogControls *>();
    QVERIFY(dialog && dialog->isVisible());
    // Without a host window, the controls dialog is parented to the screen itself.
    QCOMPARE(dialog->parentWidget(), &screen);
    dialog->reject();
}

void TestVelkaronMainScreen::gallery()
{
    using velkaron::test::saveToGallery;
    // At 60 % the controls button shows the VolumeUp glyph in the pictures.
    QVERIFY(m_devices->setSinkVolume(60));
    WriterProcess writer;
    QVERIFY2(writer.start(writerArguments()), qPrintable(writer.output()));
    MainScreenWindow fixture;
    fixture.screen->setAppications(velkaron::test::sampleApplications(),
        {QStringLiteral("sample"), QStringLiteral("kiosk")},
        {QStringLiteral("guide"), QStringLiteral("survey")});
    auto speech = QSharedPointer<Speech>::create();
    fixture.screen->setTTSService(speech);
    QVERIFY(fixture.show());
    VelkaronMainScreenPrivate *d = fixture.screen->d();
    // The splash, the show's first picture.
    QTest::qWait(200);
    QVERIFY(!saveToGallery(&fixture.window, QStringLiteral("main-idle")).isEmpty());

    fixture.screen->setASRProcess(true);
    // The dots on their way across.
    QTest::qWait(700);
    QVERIFY(!saveToGallery(&fixture.window, QStringLiteral("main-listening")).isEmpty());
    fixture.screen->setASRProcess(false);

    speech->start(QStringLiteral("Hello! I am Velka, the guide. How can I help you?"));
    QTRY_VERIFY(speech->isSpeaking());
    fixture.screen->showNotify(QStringLiteral("Hello! I am Velka, the guide. How can I help you?"));
    QVERIFY(!saveToGallery(&fixture.window, QStringLiteral("main-speaking")).isEmpty());
    // Speech and banner are cleared so the next picture shows only its own banner.
    speech->finishSpeech();
    fixture.screen->hideNotify();

    fixture.screen->showNotify(QStringLiteral("Say \"hello\" to begin"));
    QVERIFY(!saveToGallery(&fixture.window, QStringLiteral("main-banner")).isEmpty());
    fixture.screen->hideNotify();

    fixture.screen->setFace(true);
    Camera *camera = d->faceChooser->findChild<Camera *>();
    QTRY_VERIFY(fixture.faceSettled() && panelOpen(fixture));
    // The face picture needs a real frame from the writer, so it waits up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!camera->frame().isNull(), 5000);
    QVERIFY(!saveToGallery(&fixture.window, QStringLiteral("main-face-panel")).isEmpty());
    fixture.screen->setFace(false);
    QTRY_VERIFY(fixture.faceSettled() && panelClosed(fixture));

    velkaron::test::swipe(fixture.screen, QPoint(640, 400), QPoint(540, 400));
    // The menu picture is taken only once the menu fills the window.
    QTRY_COMPARE(d->menu->geometry(), fixture.window.rect());
    QVERIFY(!saveToGallery(&fixture.window, QStringLiteral("main-menu")).isEmpty());
}

// QTEST_MAIN builds the application and runs the private slots in declaration order, between
// initTestCase and cleanupTestCase.
QTEST_MAIN(TestVelkaronMainScreen)

#include "tst_velkaronmainscreen.moc"
