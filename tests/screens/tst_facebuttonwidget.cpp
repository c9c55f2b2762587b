/*
 * Exercises the eye button's states by invoking its start slots by name and tapping its centre. It
 * records the state seen at each clicked signal and the log lines captured meanwhile. A subclass
 * reports whether the arc animation is running. Rendering onto transparency lets the dominant
 * colour of the middle and a count of red pixels check each state's glyph colour, arc and white
 * outline.
 */
#include "facebuttonwidget.h"
#include "facebuttonwidget_p.h"
#include "gallery.h"
#include "imageprobe.h"
#include "messagecapture.h"
#include "shownwidget.h"
#include "warningfreetest.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

using velkaron::test::MessageCapture;

namespace {

// An eye button whose private part the test may reach.
class OpenFaceButton : public FaceButtonWidget
{
public:
    using FaceButtonWidget::FaceButtonWidget;
    // Only the Running state counts; a paused or stopped animation is not spinning.
    bool spinning() const { return d_ptr->arcAnimation->state() == QAbstractAnimation::Running; }
};

// `state` indexes this array, so the names follow the FaceState order from IDLE to HANDBLOCK. A
// failed invoke returns only from enter(), but the test is already marked failed.
void enter(FaceButtonWidget &button, int state)
{
    static const char *const slotNames[]
        = {"startIdle", "startAutoOpen", "startAutoClose", "startHand", "startHandBlock"};
    QVERIFY(QMetaObject::invokeMethod(&button, slotNames[state]));
}

// 37, 37 is the centre of the 74x74 button.
void tap(QWidget &widget)
{
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(37, 37));
}

QString name(int state)
{
    // valueToKey gives null for a value not in FaceState, which yields an empty string.
    return QString::fromLatin1(
        QMetaEnum::fromType<FaceButtonWidget::FaceState>().valueToKey(state));
}

// The button drawn on transparency; its arc stands still while drawn.
QImage drawn(FaceButtonWidget &button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so whatever is not drawn keeps alpha 0.
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the widget's background is not painted, only its own drawing.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Converted so that pixelColor returns non-premultiplied values.
    return image.convertToFormat(QImage::Format_ARGB32);
}

int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // A pixel counts as red when it is nearly opaque, strongly red and hardly green; blue
            // is not checked.
            count += colour.alpha() > 200 && colour.red() > 200 && colour.green() < 60 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

/*
 * The eye button: where clicks lead from every state (and what they log), which states spin
 * the arc, the size its sheet gives it, and how each state looks.
 */
class TestFaceButtonWidget : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void clicks_data();
    void clicks();
    void arcBySlot_data();
    void arcBySlot();
    void tapMustEndInside();
    void sizeFromTheSheet();
    void looks_data();
    void looks();
    void gallery();
};

void TestFaceButtonWidget::clicks_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("states");

    using B = FaceButtonWidget;
    // From IDLE, the clicks alternate between HAND and IDLE.
    QTest::newRow("idle, five clicks")
        << int(B::IDLE) << QList<int> {B::HAND, B::IDLE, B::HAND, B::IDLE, B::HAND};
    // AUTOOPEN goes to AUTOCLOSE, then HANDBLOCK, then back to AUTOCLOSE.
    QTest::newRow("auto open, three clicks")
        << int(B::AUTOOPEN) << QList<int> {B::AUTOCLOSE, B::HANDBLOCK, B::AUTOCLOSE};
    QTest::newRow("hand") << int(B::HAND) << QList<int> {B::IDLE};
    QTest::newRow("hand block") << int(B::HANDBLOCK) << QList<int> {B::AUTOCLOSE};
}

void TestFaceButtonWidget::clicks()
{
    QFETCH(int, from);
    QFETCH(QList<int>, states);

    FaceButtonWidget button;
    QVERIFY(velkaron::test::showExposed(button));
    enter(button, from);
    // What the owner sees on clicked(): the state after the click.
    QList<int> seen;
    // Read during the emission, so it is the state after the click.
    connect(&button, &FaceButtonWidget::clicked, this, [&] { seen << button.state(); });

    // Captures from here on, so the messages logged by enter() are not counted.
    MessageCapture log;
    QStringList expectedLog;
    int before = from;
    for (int i = 0; i < states.size(); ++i) {
        tap(button);
        // Each tap logs the state it left; from IDLE the log reads IDLE, HAND, IDLE, HAND, IDLE.
        expectedLog << QStringLiteral("FACE_WGT_STATE ") + name(before);
        before = states.at(i);
    }
    QCOMPARE(seen, states);
    QCOMPARE(log.texts(), expectedLog);
}

void TestFaceButtonWidget::arcBySlot_data()
{
    QTest::addColumn<bool>("spinningBefore");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("spinning");

    using B = FaceButtonWidget;
    // Each state is entered from still (IDLE) and from spinning (AUTOOPEN).
    for (const bool before : {false, true}) {
        const char *was = before ? "spinning" : "still";
        QTest::addRow("%s, idle", was) << before << int(B::IDLE) << false;
        QTest::addRow("%s, auto open", was) << before << int(B::AUTOOPEN) << true;
        QTest::addRow("%s, auto close", was) << before << int(B::AUTOCLOSE) << true;
        // HAND leaves the arc as it was.
        QTest::addRow("%s, hand", was) << before << int(B::HAND) << before;
        QTest::addRow("%s, hand block", was) << before << int(B::HANDBLOCK) << false;
    }
}

void TestFaceButtonWidget::arcBySlot()
{
    QFETCH(bool, spinningBefore);
    QFETCH(int, state);
    QFETCH(bool, spinning);

    // Never shown; the slots alone drive the animation.
    OpenFaceButton button;
    enter(button, spinningBefore ? FaceButtonWidget::AUTOOPEN : FaceButtonWidget::IDLE);
    QCOMPARE(button.spinning(), spinningBefore);
    enter(button, state);
    QCOMPARE(button.state(), state);
    QCOMPARE(button.spinning(), spinning);
}

void TestFaceButtonWidget::tapMustEndInside()
{
    FaceButtonWidget button;
    QVERIFY(velkaron::test::showExposed(button));
    QSignalSpy clicked(&button, &FaceButtonWidget::clicked);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(37, 37));
    // x = 80 is outside the 74-wide button, so the press ends outside it.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(80, 37));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(button.state(), int(FaceButtonWidget::IDLE));
}

void TestFaceButtonWidget::sizeFromTheSheet()
{
    FaceButtonWidget button;
    QVERIFY(velkaron::test::showExposed(button));
    QCOMPARE(button.getRadius(), 35);
    QCOMPARE(button.size(), QSize(74, 74));
    // Equal minimum and maximum sizes make the size fixed.
    QCOMPARE(button.minimumSize(), button.maximumSize());
}

void TestFaceButtonWidget::looks_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("eye");
    QTest::addColumn<bool>("arc");

    using B = FaceButtonWidget;
    QTest::newRow("idle") << int(B::IDLE) << QColor(Qt::white) << false;
    QTest::newRow("auto open") << int(B::AUTOOPEN) << QColor(Qt::gray) << true;
    QTest::newRow("auto close") << int(B::AUTOCLOSE) << QColor(Qt::white) << true;
    QTest::newRow("hand") << int(B::HAND) << QColor(Qt::gray) << false;
    QTest::newRow("hand block") << int(B::HANDBLOCK) << QColor(Qt::gray) << false;
}

void TestFaceButtonWidget::looks()
{
    QFETCH(int, state);
    QFETCH(QColor, eye);
    QFETCH(bool, arc);

    // The glyph colour checks need this font to draw the eye.
    QVERIFY(velkaron::test::fontInstalled(QStringLiteral("FontAwesome")));
    FaceButtonWidget button;
    QVERIFY(velkaron::test::showExposed(button));
    enter(button, state);
    // The arc from the top, where it is at the start of a turn.
    button.setAngle(90);
    const QImage image = drawn(button);
    // The glyph fills the circle's middle; the outline and the arc stay outside it.
    const QImage middle = image.copy(QRect(17, 17, 40, 40));
    QCOMPARE(velkaron::test::dominantOpaqueColour(middle), eye);
    // More than 20 red pixels means the arc is drawn.
    QCOMPARE(redPixels(image) > 20, arc);
    // The white outline at the circle's left edge.
    QCOMPARE(image.pixelColor(2, 37).alpha() > 100, true);
}

void TestFaceButtonWidget::gallery()
{
    FaceButtonWidget button;
    QVERIFY(velkaron::test::showExposed(button));
    // Relies on the states running contiguously from IDLE to HANDBLOCK.
    for (int state = FaceButtonWidget::IDLE; state <= FaceButtonWidget::HANDBLOCK; ++state) {
        enter(button, state);
        button.setAngle(45);
        QVERIFY(!velkaron::test::saveToGallery(
            &button, QStringLiteral("eye-") + name(state).toLower(), velkaron::test::screenBackdrop)
                     .isEmpty());
    }
}

QTEST_MAIN(TestFaceButtonWidget)

#include "tst_facebuttonwidget.moc"
