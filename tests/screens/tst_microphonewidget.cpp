/*
 * Tests MicrophoneWidget through OpenMicrophone, which reads the private frame animation, the
 * three dot animations and the two timers that delay dot starts. States are set through slots,
 * called directly or by name through call(). Tests poll until the delayed starts are over before
 * reading which animations run. Drawing is checked on offscreen renders from drawn(), comparing
 * pixels with a tolerance of 2 per channel.
 */
#include "gallery.h"
#include "microphonewidget.h"
#include "microphonewidget_p.h"
#include "shownwidget.h"
#include "warningfreetest.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// An indicator whose private part the test may reach.
class OpenMicrophone : public MicrophoneWidget
{
public:
    using MicrophoneWidget::MicrophoneWidget;
    MicrophoneWidgetPrivate *d() const { return d_ptr.get(); }

    bool framesRunning() const
    {
        // Running means the frame animation is playing now, not merely set up.
        return d()->frameAnimation->state() == QAbstractAnimation::Running;
    }
    // Which of the three dots run, as "123", "1--" or "---".
    QString dotsRunning() const
    {
        // Dot i gives the digit i+1 when running; for example, only the first dot running gives
        // "1--".
        QString running;
        for (int i = 0; i < 3; ++i)
            running += d()->dotAnimations[i]->state() == QAbstractAnimation::Running
                ? QChar('1' + i)
                : QLatin1Char('-');
        return running;
    }
    bool dotsPending() const
    {
        // True while either delayed dot start is still waiting to fire.
        return d()->dotStarts[0]->isActive() || d()->dotStarts[1]->isActive();
    }
};

void call(MicrophoneWidget &widget, const QString &slot)
{
    // A misspelled slot name fails here. QVERIFY in a helper only returns from the helper, so the
    // calling test goes on after a failed call.
    QVERIFY(QMetaObject::invokeMethod(&widget, slot.toLatin1().constData()));
}

// The widget drawn on transparency, without its animations moving anything.
QImage drawn(MicrophoneWidget &widget)
{
    // Rendered without the window background onto a transparent image, so pixels the widget leaves
    // unpainted stay at alpha 0. Converting to plain ARGB lets pixelColor return straight, not
    // premultiplied, values.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool closeTo(const QColor &actual, const QColor &expected)
{
    // A tolerance of 2 per channel absorbs rounding from the premultiplied render and its
    // conversion.
    return qAbs(actual.red() - expected.red()) <= 2 && qAbs(actual.green() - expected.green()) <= 2
        && qAbs(actual.blue() - expected.blue()) <= 2
        && qAbs(actual.alpha() - expected.alpha()) <= 2;
}

} // namespace

/*
 * The microphone indicator: its states and animations, the dots' delayed starts and ranges,
 * what it draws, and taps.
 */
class TestMicrophoneWidget : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void states_data();
    void states();
    void repeatedStateKeepsItsDots();
    void otherDotStateRestartsThem();
    void stateChangeCancelsDelayedDots_data();
    void stateChangeCancelsDelayedDots();
    void stillWhileHidden();
    void dotRanges_data();
    void dotRanges();
    void framesBeyondTheList_data();
    void framesBeyondTheList();
    void dotsAreDrawnWhereTheySay();
    void taps_data();
    void taps();
    void gallery();
};

void TestMicrophoneWidget::states_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("frames");
    // Once the delayed starts are over.
    QTest::addColumn<QString>("dots");

    // A shown widget with no calls is in state 0, plays its frames and runs no dots.
    QTest::newRow("shown") << QStringList() << 0 << true << "---";
    QTest::newRow("voice") << QStringList {"startVoice"} << 1 << false << "123";
    QTest::newRow("search") << QStringList {"startSearch"} << 2 << false << "123";
    // Speaking stops both the frames and the dots.
    QTest::newRow("speak") << QStringList {"startSpeak"} << 3 << false << "---";
    QTest::newRow("voice, idle") << QStringList {"startVoice", "startIdle"} << 0 << true << "---";
    QTest::newRow("search, speak")
        << QStringList {"startSearch", "startSpeak"} << 3 << false << "---";
    QTest::newRow("speak, voice") << QStringList {"startSpeak", "startVoice"} << 1 << false
                                  << "123";
}

void TestMicrophoneWidget::states()
{
    QFETCH(QStringList, calls);
    QFETCH(int, state);
    QFETCH(bool, frames);
    QFETCH(QString, dots);

    OpenMicrophone widget;
    QVERIFY(velkaron::test::showExposed(widget, QSize(300, 100)));
    for (const QString &slot : calls)
        call(widget, slot);
    // Waits until the delayed dots have started or been cancelled, so the dots column is final.
    QTRY_VERIFY(!widget.dotsPending());
    QCOMPARE(widget.state(), state);
    QCOMPARE(widget.framesRunning(), frames);
    QCOMPARE(widget.dotsRunning(), dots);
}

// The dots of a second startVoice() are those of the first, not started again.
void TestMicrophoneWidget::repeatedStateKeepsItsDots()
{
    OpenMicrophone widget;
    QVERIFY(velkaron::test::showExposed(widget, QSize(300, 100)));
    widget.startVoice();
    QTRY_COMPARE(widget.dotsRunning(), QStringLiteral("123"));
    // The first dot's current time must not drop, which shows a repeated startVoice did not
    // restart it.
    const int before = widget.d()->dotAnimations[0]->currentTime();
    widget.startVoice();
    QVERIFY(before > 0);
    QVERIFY(widget.d()->dotAnimations[0]->currentTime() >= before);
    QCOMPARE(widget.dotsRunning(), QStringLiteral("123"));
    QVERIFY(!widget.dotsPending());
}

void TestMicrophoneWidget::otherDotStateRestartsThem()
{
    OpenMicrophone widget;
    QVERIFY(velkaron::test::showExposed(widget, QSize(300, 100)));
    widget.startVoice();
    // Waits until the first dot is at least 400 ms in, so a restart shows as a drop below 400.
    QTRY_VERIFY(widget.d()->dotAnimations[0]->currentTime() >= 400);
    widget.startSearch();
    QCOMPARE(widget.state(), int(MicrophoneWidget::MicSearch));
    QVERIFY(widget.d()->dotAnimations[0]->currentTime() < 400);
    // The later dots wait again for their turn.
    QCOMPARE(widget.dotsRunning(), QStringLiteral("1--"));
    QTRY_COMPARE(widget.dotsRunning(), QStringLiteral("123"));
}

void TestMicrophoneWidget::stateChangeCancelsDelayedDots_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("dots");
    QTest::newRow("idle") << "startIdle"
                          << "---";
    QTest::newRow("speak") << "startSpeak"
                           << "---";
}

void TestMicrophoneWidget::stateChangeCancelsDelayedDots()
{
    QFETCH(QString, next);
    QFETCH(QString, dots);

    OpenMicrophone widget;
    QVERIFY(velkaron::test::showExposed(widget, QSize(300, 100)));
    widget.startVoice();
    // Right after startVoice, the later dots are still waiting on their timers.
    QVERIFY(widget.dotsPending());
    call(widget, next);
    QVERIFY(!widget.dotsPending());
    // Longer than both delays.
    QTest::qWait(400);
    QCOMPARE(widget.dotsRunning(), dots);
}

// Hidden, an indicator keeps its state and nothing moves; showing and hiding make it idle.
void TestMicrophoneWidget::stillWhileHidden()
{
    OpenMicrophone widget;
    widget.resize(300, 100);
    QVERIFY(!widget.framesRunning());
    // Hidden, the state changes but nothing is started, not even the delayed dots.
    widget.startVoice();
    QCOMPARE(widget.state(), int(MicrophoneWidget::MicVoice));
    QCOMPARE(widget.dotsRunning(), QStringLiteral("---"));
    QVERIFY(!widget.dotsPending());
    // Showing resets the state to idle and starts the frames.
    QVERIFY(velkaron::test::showExposed(widget));
    QCOMPARE(widget.state(), int(MicrophoneWidget::MicIdle));
    QVERIFY(widget.framesRunning());
    widget.startSearch();
    QVERIFY(widget.dotsPending());

    // Hiding resets the state to idle and stops the frames, the dots and their pending starts.
    widget.hide();
    QCOMPARE(widget.state(), int(MicrophoneWidget::MicIdle));
    QVERIFY(!widget.framesRunning());
    QCOMPARE(widget.dotsRunning(), QStringLiteral("---"));
    QVERIFY(!widget.dotsPending());
    // startIdle while hidden still starts no frames.
    widget.startIdle();
    QVERIFY(!widget.framesRunning());
}

void TestMicrophoneWidget::dotRanges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("ranges");
    // For width w, the dots run from -20 to w+80, from -50 to w+50 and from -80 to w+20. Each
    // starts 30 further left and ends 30 earlier; for example, 80 px gives -20..160.
    QTest::newRow("80 px") << 80 << QList<int> {-20, 160, -50, 130, -80, 100};
    QTest::newRow("1000 px") << 1000 << QList<int> {-20, 1080, -50, 1050, -80, 1020};
}

void TestMicrophoneWidget::dotRanges()
{
    QFETCH(int, width);
    QFETCH(QList<int>, ranges);

    OpenMicrophone widget;
    QVERIFY(velkaron::test::showExposed(widget, QSize(width, 100)));
    QList<int> actual;
    for (QPropertyAnimation *animation : widget.d()->dotAnimations)
        actual << animation->startValue().toInt() << animation->endValue().toInt();
    QCOMPARE(actual, ranges);
}

void TestMicrophoneWidget::framesBeyondTheList_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("drawnAs");
    QTest::newRow("-5") << -5 << 0;
    QTest::newRow("11") << 11 << 10;
    QTest::newRow("1000") << 1000 << 10;
}

void TestMicrophoneWidget::framesBeyondTheList()
{
    QFETCH(int, number);
    QFETCH(int, drawnAs);

    MicrophoneWidget widget;
    widget.resize(360, 100);
    // Renders a frame within range first, as the image an out-of-range number must match.
    widget.setNumber(drawnAs);
    const QImage expected = drawn(widget);
    // Shows that the two end frames draw differently, so the final comparison can actually tell
    // frames apart.
    widget.setNumber(drawnAs == 0 ? 10 : 0);
    QVERIFY(drawn(widget) != expected);
    // Out-of-range numbers are clamped: -5 draws frame 0, while 11 and 1000 draw frame 10.
    widget.setNumber(number);
    QCOMPARE(drawn(widget), expected);
}

void TestMicrophoneWidget::dotsAreDrawnWhereTheySay()
{
    MicrophoneWidget widget;
    widget.resize(300, 100);
    // The widget is never shown, so no animation moves the dots; positions set by hand stay where
    // they are put.
    widget.startVoice();
    widget.setPos1(50);
    widget.setPos2(150);
    widget.setPos3(250);
    const QImage image = drawn(widget);
    const QColor colours[3]
        = {QColor(62, 170, 213, 180), QColor(201, 88, 105, 234), QColor(72, 206, 50, 191)};
    for (int i = 0; i < 3; ++i) {
        const int centre = 50 + 100 * i;
        // Each dot covers about 20 pixels across its centre. The dot's colour is checked at three
        // points inside, and full transparency just outside on each side and 12 pixels above and
        // below.
        for (const int x : {centre - 9, centre, centre + 8})
            QVERIFY2(closeTo(image.pixelColor(x, 50), colours[i]),
                qPrintable(QStringLiteral("dot %1 at x %2: %3")
                               .arg(i + 1)
                               .arg(x)
                               .arg(image.pixelColor(x, 50).name(QColor::HexArgb))));
        QCOMPARE(image.pixelColor(centre - 12, 50).alpha(), 0);
        QCOMPARE(image.pixelColor(centre + 11, 50).alpha(), 0);
        QCOMPARE(image.pixelColor(centre, 38).alpha(), 0);
        QCOMPARE(image.pixelColor(centre, 62).alpha(), 0);
    }
}

void TestMicrophoneWidget::taps_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    // A release anywhere inside still counts, even far from the press.
    QTest::newRow("inside") << QPoint(10, 10) << QPoint(200, 90) << 1;
    // x 301 is just outside the 300-wide widget.
    QTest::newRow("released outside") << QPoint(10, 10) << QPoint(301, 50) << 0;
    QTest::newRow("pressed outside") << QPoint(-1, 50) << QPoint(10, 10) << 0;
}

void TestMicrophoneWidget::taps()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);

    MicrophoneWidget widget;
    QVERIFY(velkaron::test::showExposed(widget, QSize(300, 100)));
    QSignalSpy clicked(&widget, &MicrophoneWidget::clicked);
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, release);
    QCOMPARE(clicked.count(), clicks);
    // A release alone after that is no tap.
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), clicks);
}

void TestMicrophoneWidget::gallery()
{
    MicrophoneWidget widget;
    widget.resize(360, 100);
    widget.setNumber(3);
    QVERIFY(!velkaron::test::saveToGallery(
        &widget, QStringLiteral("microphone-idle"), velkaron::test::screenBackdrop)
                 .isEmpty());
    // Search state with the dots placed by hand in reverse order, for a stable image of the
    // hearing state.
    widget.startSearch();
    widget.setPos1(260);
    widget.setPos2(180);
    widget.setPos3(100);
    QVERIFY(!velkaron::test::saveToGallery(
        &widget, QStringLiteral("microphone-hearing"), velkaron::test::screenBackdrop)
                 .isEmpty());
}

QTEST_MAIN(TestMicrophoneWidget)

#include "tst_microphonewidget.moc"
