/*
 * Tests the WebBrowser module's TouchTracker by writing a small QML scene to a temporary folder,
 * loading it in a fresh QQuickView before each test and destroying it after. In the scene the
 * tracker fills the 400x400 root, and its target is a MouseArea that starts 100 pixels down and
 * counts its own presses. Each test sends touch or mouse events to the view, then checks the
 * tracker's signals and its touchY and yVelocity properties. initTestCase must run first: it
 * registers the module the scene imports and creates the touch device that every touch event is
 * sent through.
 */
#include "webbrowsermodule.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The host's touch tracker as the browser scene uses it: laid over the item it watches, it
// follows a finger or the mouse on that item and leaves every press to the item.
class TestTouchTracker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsAFingerWithoutTakingIt();
    void followsTheMouse();
    void ignoresPressesOutsideItsTarget();

private:
    QQuickItem *tracker() const;
    int padPresses() const;

    QTemporaryDir m_folder;
    std::unique_ptr<QQuickView> m_view;
    QTouchDevice *m_screen = nullptr;
};

void TestTouchTracker::initTestCase()
{
    // Registration has to come before any scene loads, or the "import WebBrowser 1.0" line of
    // init's scene cannot resolve.
    velkaron::platform::registerWebBrowserModule();
    m_screen = QTest::createTouchDevice();
}

void TestTouchTracker::init()
{
    QFile scene(m_folder.filePath(QStringLiteral("tracker.qml")));
    QVERIFY(scene.open(QIODevice::WriteOnly));
    // The pad covers window y 100 to 400 and the tracker the whole window, so a press above y 100
    // reaches the tracker but lies outside its target.
    scene.write("import QtQuick 2.9\n"
                "import WebBrowser 1.0\n"
                "Item {\n"
                "  width: 400; height: 400\n"
                "  MouseArea {\n"
                "    id: pad; objectName: 'pad'; y: 100; width: 400; height: 300\n"
                "    property int presses: 0\n"
                "    onPressed: presses++\n"
                "  }\n"
                "  TouchTracker { objectName: 'tracker'; target: pad; anchors.fill: parent }\n"
                "}\n");
    scene.close();
    m_view = std::make_unique<QQuickView>(QUrl::fromLocalFile(scene.fileName()));
    // value(0) gives an empty error when the list is empty, so the failure message can be built
    // before the check.
    QVERIFY2(m_view->errors().isEmpty(), qPrintable(m_view->errors().value(0).toString()));
    m_view->show();
    // Events sent before the window is exposed may not be delivered to the scene.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestTouchTracker::cleanup()
{
    // Destroying the view gives every test a new tracker and a pad whose press count starts at
    // zero.
    m_view.reset();
}

QQuickItem *TestTouchTracker::tracker() const
{
    // Looked up by objectName, which the scene written in init sets.
    return m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("tracker"));
}

int TestTouchTracker::padPresses() const
{
    return m_view->rootObject()
        ->findChild<QQuickItem *>(QStringLiteral("pad"))
        ->property("presses")
        .toInt();
}

void TestTouchTracker::followsAFingerWithoutTakingIt()
{
    QQuickItem *item = tracker();
    QSignalSpy begins(item, SIGNAL(touchBegin()));
    QSignalSpy ends(item, SIGNAL(touchEnd()));
    QSignalSpy reversals(item, SIGNAL(scrollDirectionChanged()));

    QTest::touchEvent(m_view.get(), m_screen).press(0, QPoint(200, 150), m_view.get());
    QCOMPARE(begins.size(), 1);
    // In the target's coordinates: the target starts 100 pixels down.
    QCOMPARE(item->property("touchY").toReal(), 50.0);
    QCOMPARE(item->property("yVelocity").toReal(), 0.0);
    // The item under the tracker still has its press.
    QCOMPARE(padPresses(), 1);

    // The waits keep successive moves from arriving at the same instant.
    QTest::qWait(20);
    QTest::touchEvent(m_view.get(), m_screen).move(0, QPoint(200, 250), m_view.get());
    QCOMPARE(item->property("touchY").toReal(), 150.0);
    QVERIFY(item->property("yVelocity").toReal() > 0);
    QTest::qWait(20);
    QTest::touchEvent(m_view.get(), m_screen).move(0, QPoint(200, 300), m_view.get());
    // The finger goes from 250 to 300, still downward, so there is no reversal yet; the move back
    // to 200 is the first change of direction.
    QCOMPARE(reversals.size(), 0);
    QTest::qWait(20);
    QTest::touchEvent(m_view.get(), m_screen).move(0, QPoint(200, 200), m_view.get());
    QCOMPARE(reversals.size(), 1);
    QVERIFY(item->property("yVelocity").toReal() < 0);

    QTest::touchEvent(m_view.get(), m_screen).release(0, QPoint(200, 200), m_view.get());
    QCOMPARE(ends.size(), 1);
    // A release where the finger last was keeps the speed of the fling.
    QVERIFY(item->property("yVelocity").toReal() < 0);
}

void TestTouchTracker::followsTheMouse()
{
    QQuickItem *item = tracker();
    QSignalSpy begins(item, SIGNAL(touchBegin()));
    QSignalSpy ends(item, SIGNAL(touchEnd()));

    QTest::mousePress(m_view.get(), Qt::LeftButton, {}, QPoint(100, 300));
    QCOMPARE(begins.size(), 1);
    // The press is at window y 300, and the target starts at 100, so 300 - 100 gives 200.
    QCOMPARE(item->property("touchY").toReal(), 200.0);
    QCOMPARE(padPresses(), 1);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, QPoint(100, 300));
    QCOMPARE(ends.size(), 1);

    // Other buttons are not gestures.
    QTest::mousePress(m_view.get(), Qt::RightButton, {}, QPoint(100, 300));
    QTest::mouseRelease(m_view.get(), Qt::RightButton, {}, QPoint(100, 300));
    QCOMPARE(begins.size(), 1);
}

void TestTouchTracker::ignoresPressesOutsideItsTarget()
{
    QQuickItem *item = tracker();
    QSignalSpy begins(item, SIGNAL(touchBegin()));
    QSignalSpy ends(item, SIGNAL(touchEnd()));
    // Window y 50 is above the pad, so the press starts outside the target; the later move into
    // the pad must not start a gesture either.
    QTest::touchEvent(m_view.get(), m_screen).press(0, QPoint(200, 50), m_view.get());
    QTest::touchEvent(m_view.get(), m_screen).move(0, QPoint(200, 150), m_view.get());
    QTest::touchEvent(m_view.get(), m_screen).release(0, QPoint(200, 150), m_view.get());
    QCOMPARE(begins.size(), 0);
    QCOMPARE(ends.size(), 0);
}

QTEST_MAIN(TestTouchTracker)

#include "tst_touchtracker.moc"
