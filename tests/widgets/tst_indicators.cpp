/*
 * Tests the battery, Wi-Fi and popup indicator widgets by comparing what they store and paint
 * against expected values and pictures drawn by hand. Probe subclasses read each widget's private
 * data (glyph, text, pixmap), so a test can check state without decoding pixels. The helpers tap a
 * widget with a press and release, render it onto a transparent image, count its paint events and
 * record presses that reach a parent. Data-driven slots feed one row per case to the test of the
 * same name. initTestCase must pass first, because every pixel comparison of the battery depends
 * on the FontAwesome glyphs.
 */
#include "battery.h"
#include "battery_p.h"
#include "glyphs.h"
#include "imageprobe.h"
#include "popupwidget.h"
#include "wifiwidget.h"
#include "wifiwidget_p.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

namespace {

// What the indicators show, read from their private parts.
class BatteryProbe : public Battery
{
public:
    using Battery::Battery;
    // Reads the character the battery currently draws straight from its private data, so a test
    // can check the chosen glyph without comparing pixels.
    QString glyph() const { return d_ptr->glyph; }
    // The string drawn beside the glyph: "35%" while the type is Percent, or the voltage with two
    // decimals, such as "12.50V", once the type is Voltage.
    QString text() const { return d_ptr->text(); }
};

class WiFiProbe : public WiFiWidget
{
public:
    using WiFiWidget::WiFiWidget;
    // Null until a signal has been set, as wifiSignal checks before its first setSignal;
    // afterwards it is compared pixel for pixel with the resource picture.
    QImage picture() const { return d_ptr->pixmap.toImage(); }
};

// Loads picture number 0 to 4 of a set ("darkblue" or "white") from the resources; an unknown
// number such as 5 gives a null image, which wifiPictures relies on.
QImage wifiPicture(const QString &set, int number)
{
    return QPixmap(QStringLiteral(":/libvelkaronwidgets/images/wifi/%1/%2.png").arg(set).arg(number))
        .toImage();
}

// A parent that records the mouse presses its children leave to it.
class PressRecorder : public QWidget
{
public:
    // Buttons of the presses that reached this widget, in arrival order; batteryTaps expects one
    // entry when the battery ignored the press and none when it took it.
    QList<Qt::MouseButton> presses;

protected:
    // Qt passes an ignored press on to the parent, so only presses the child leaves unaccepted end
    // up here.
    void mousePressEvent(QMouseEvent *event) override { presses << event->button(); }
};

// Counts paint events of the watched widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Counts paint events of the watched widget only; the tests reset paints to zero before the
    // action under test.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the paint go on, so the widget still draws while it is being
        // counted.
        return false;
    }
};

// QTest delivers both events to this widget even when pos lies outside it, so batteryTaps can
// press at x 200 on a 120-pixel-wide battery and still test the widget's own bounds check.
void tap(QWidget *widget, Qt::MouseButton button, const QPoint &pos)
{
    QTest::mousePress(widget, button, Qt::NoModifier, pos);
    QTest::mouseRelease(widget, button, Qt::NoModifier, pos);
}

// The image starts fully transparent and only DrawChildren is passed, not DrawWindowBackground, so
// it holds just what the widget paints; unpainted pixels keep alpha 0 and match a hand-drawn image
// filled the same way.
QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestIndicators : public QObject
{
    Q_OBJECT

private slots:
    // Aborts the whole run if the icon font is missing, since the expected battery pictures are
    // drawn with it.
    void initTestCase();

    void indicatorsCarryNoSheet();
    void batteryPercent_data();
    void batteryPercent();
    void batteryTexts();
    void batteryPaintsGlyphAndText_data();
    void batteryPaintsGlyphAndText();
    void batteryTaps_data();
    void batteryTaps();
    void batteryTapRepaints();
    void batterySizeHint_data();
    void batterySizeHint();

    void wifiPictures();
    void wifiSignal_data();
    void wifiSignal();
    void wifiStyle();
    void wifiSizeAndPaint();

    void popupPlacement_data();
    void popupPlacement();
    void popupWithoutParent();
    void popupPaintsCard();
};

void TestIndicators::initTestCase()
{
    QVERIFY2(velkaron::test::fontInstalled(QStringLiteral("FontAwesome")),
             "the FontAwesome font (fonts-font-awesome) must be installed");
}

// Uses temporaries with a parent to read each widget's style sheet right after construction, then
// checks the battery's default font and text colour, which the painting tests build on.
void TestIndicators::indicatorsCarryNoSheet()
{
    QWidget parent;
    QVERIFY(Battery(&parent).styleSheet().isEmpty());
    QVERIFY(WiFiWidget(&parent).styleSheet().isEmpty());
    QVERIFY(PopupWidget(&parent).styleSheet().isEmpty());

    Battery battery;
    // The battery's font is 20 pixels; the glyph font in the later tests is 1.2 times that, 24
    // pixels.
    QCOMPARE(battery.font().pixelSize(), 20);
    // White must hold in all three groups, so the text keeps its colour when the window is
    // inactive or the widget disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(battery.palette().color(group, QPalette::Text), QColor(Qt::white));
}

// Rows give a percent set first, the percent under test, the value percent() must return and the
// glyph expected for it.
void TestIndicators::batteryPercent_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QChar>("glyph");

    using namespace velkaron::glyph;
    // Glyph bands: 0 to 20 empty, 21 to 40 a quarter, 41 to 60 half, 61 to 80 three quarters, 81
    // to 100 full; each band's edges get a row.
    QTest::newRow("0") << 50 << 0 << 0 << BatteryEmpty;
    QTest::newRow("5") << 50 << 5 << 5 << BatteryEmpty;
    // Every value has its picture: 10 to 20 % is empty whatever was shown before.
    QTest::newRow("15 after 90") << 90 << 15 << 15 << BatteryEmpty;
    QTest::newRow("20 after 100") << 100 << 20 << 20 << BatteryEmpty;
    QTest::newRow("21") << 0 << 21 << 21 << BatteryQuarter;
    QTest::newRow("35") << 0 << 35 << 35 << BatteryQuarter;
    QTest::newRow("41") << 0 << 41 << 41 << BatteryHalf;
    QTest::newRow("60") << 0 << 60 << 60 << BatteryHalf;
    QTest::newRow("61") << 0 << 61 << 61 << BatteryThreeQuarters;
    QTest::newRow("80") << 0 << 80 << 80 << BatteryThreeQuarters;
    QTest::newRow("81") << 0 << 81 << 81 << BatteryFull;
    QTest::newRow("100") << 0 << 100 << 100 << BatteryFull;
    // Values above 100 are clamped, so the text reads "100%" and the glyph is full.
    QTest::newRow("150 is 100") << 0 << 150 << 100 << BatteryFull;
    // Negative values are clamped to 0, here after 90, so the earlier full-ish state leaves
    // nothing behind.
    QTest::newRow("-3 is 0") << 90 << -3 << 0 << BatteryEmpty;
}

void TestIndicators::batteryPercent()
{
    QFETCH(int, before);
    QFETCH(int, percent);
    QFETCH(int, stored);
    QFETCH(QChar, glyph);

    BatteryProbe battery;
    // Setting a different value first shows that the glyph depends only on the new percent, not on
    // the previous one.
    battery.setPercent(before);
    battery.setPercent(percent);
    QCOMPARE(battery.percent(), stored);
    QCOMPARE(battery.glyph(), QString(glyph));
    // The text is the clamped percent followed by "%": 150 becomes "100%".
    QCOMPARE(battery.text(), QStringLiteral("%1%").arg(stored));
}

void TestIndicators::batteryTexts()
{
    // A new battery shows 0 percent with the empty glyph and the percent text.
    BatteryProbe battery;
    QCOMPARE(battery.glyph(), QString(velkaron::glyph::BatteryEmpty));
    QCOMPARE(battery.text(), QStringLiteral("0%"));
    // The voltage is stored while the percent is shown and only appears in the text after the type
    // changes.
    battery.setVoltage(12.5);
    battery.setType(Battery::Voltage);
    QCOMPARE(battery.text(), QStringLiteral("12.50V"));
    battery.setVoltage(11.996);
    // Two decimals with rounding: 11.996 gives "12.00V".
    QCOMPARE(battery.text(), QStringLiteral("12.00V"));
    // Type 7 is neither Percent nor Voltage; the text keeps showing the voltage.
    battery.setType(Battery::Type(7));
    QCOMPARE(battery.text(), QStringLiteral("12.00V"));
    // Switching back shows the stored percent again, still 0.
    battery.setType(Battery::Percent);
    QCOMPARE(battery.text(), QStringLiteral("0%"));
}

void TestIndicators::batteryPaintsGlyphAndText_data()
{
    QTest::addColumn<bool>("charging");
    QTest::addColumn<bool>("showText");
    QTest::addColumn<int>("shown"); // 0 nothing beside the glyph, 1 the text, 2 the lightning

    // The lightning replaces the text whenever the battery is charging, whether or not showText is
    // set.
    QTest::newRow("text") << false << true << 1;
    QTest::newRow("glyph only") << false << false << 0;
    QTest::newRow("charging") << true << true << 2;
    QTest::newRow("charging, no text") << true << false << 2;
}

void TestIndicators::batteryPaintsGlyphAndText()
{
    QFETCH(bool, charging);
    QFETCH(bool, showText);
    QFETCH(int, shown);

    BatteryProbe battery;
    // 35 percent falls in the 21 to 40 band, so the quarter glyph is drawn, as the hand-drawn
    // picture assumes.
    battery.setPercent(35);
    battery.setCharging(charging);
    battery.setShowText(showText);
    // Sizing to the hint makes the widget's layout reproducible by the hand-drawn image below.
    battery.resize(battery.sizeHint());
    const QImage painted = render(&battery);

    // The same picture drawn by hand: the glyph at the left in the icon font 1.2 times the
    // widget's size, then 5 pixels, then the text in the widget's font or the lightning.
    QFont glyphFont = battery.font();
    // 24 is 1.2 times the widget's 20-pixel font.
    glyphFont.setPixelSize(24);
    glyphFont.setFamily(QStringLiteral("FontAwesome"));
    // The glyph's box is exactly its advance, and the text area starts 5 pixels after it.
    const int glyphWidth = QFontMetrics(glyphFont).horizontalAdvance(battery.glyph());
    QImage expected(battery.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        // The same render hints as the widget are needed, because QCOMPARE on images fails on any
        // single differing pixel.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(Qt::white);
        painter.setFont(glyphFont);
        painter.drawText(QRect(0, 0, glyphWidth, battery.height()), Qt::AlignCenter,
                         QString(velkaron::glyph::BatteryQuarter));
        // For example, with a glyph advance of 20 and a widget 90 wide, this area starts at x 25
        // and is 65 wide.
        const QRect beside(glyphWidth + 5, 0, battery.width() - glyphWidth - 5, battery.height());
        if (shown == 2) {
            // The lightning stays in the icon font, while the percent text below switches to the
            // widget's font.
            painter.drawText(beside, Qt::AlignCenter, QString(velkaron::glyph::Lightning));
        } else if (shown == 1) {
            painter.setFont(battery.font());
            painter.drawText(beside, Qt::AlignCenter, QStringLiteral("35%"));
        }
    }
    // Compares every pixel, so a different font, alignment, gap or colour in the widget's paint
    // code fails here.
    QCOMPARE(painted, expected);
}

void TestIndicators::batteryTaps_data()
{
    // The button is stored as an int because QTest data columns need a registered type.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("charging");
    QTest::addColumn<bool>("switchEnabled");
    QTest::addColumn<bool>("toggles");
    QTest::addColumn<bool>("reachesParent");

    // Only a left press inside the battery, while not charging and with the switch enabled,
    // changes the type and is kept from the parent; every other row leaves Percent and lets the
    // press travel on.
    QTest::newRow("left tap") << int(Qt::LeftButton) << true << false << true << true << false;
    QTest::newRow("right tap") << int(Qt::RightButton) << true << false << true << false << true;
    QTest::newRow("left press outside") << int(Qt::LeftButton) << false << false << true << false << true;
    QTest::newRow("while charging") << int(Qt::LeftButton) << true << true << true << false << true;
    QTest::newRow("switch off") << int(Qt::LeftButton) << true << false << false << false << true;
}

void TestIndicators::batteryTaps()
{
    QFETCH(int, button);
    QFETCH(bool, inside);
    QFETCH(bool, charging);
    QFETCH(bool, switchEnabled);
    QFETCH(bool, toggles);
    QFETCH(bool, reachesParent);

    PressRecorder parent;
    // The parent is large enough that (200, 20), in the battery's coordinates, lies inside the
    // parent but outside the 120-pixel-wide battery.
    parent.resize(300, 100);
    auto *battery = new Battery(&parent);
    battery->setGeometry(10, 10, 120, 40);
    battery->setCharging(charging);
    battery->setSwitchEnabled(switchEnabled);
    parent.show();

    // (20, 20) is inside the 120 x 40 battery; (200, 20) is beyond its right edge.
    const QPoint at = inside ? QPoint(20, 20) : QPoint(200, 20);
    tap(battery, Qt::MouseButton(button), at);
    // A toggle moves the default Percent type to Voltage; a refused tap leaves Percent.
    QCOMPARE(battery->type(), toggles ? Battery::Voltage : Battery::Percent);
    // An ignored press travels on to the parent.
    QCOMPARE(parent.presses.size(), reachesParent ? 1 : 0);
}

// The fixed size keeps the layout from resizing the battery, so no resize-driven repaint can hide
// a missing update() after a change.
void TestIndicators::batteryTapRepaints()
{
    // In a layout that keeps its size, only a repaint of its own shows the new display.
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *battery = new BatteryProbe(&window);
    battery->setFixedSize(150, 40);
    layout->addWidget(battery);
    window.show();
    // Paint events are only delivered once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Set before the tap so the toggled display has a known text, "24.10V".
    battery->setVoltage(24.1);

    PaintCounter counter;
    battery->installEventFilter(&counter);
    // Flushes paints left over from showing the window before the counter is zeroed.
    QCoreApplication::processEvents();
    counter.paints = 0;
    tap(battery, Qt::LeftButton, QPoint(10, 10));
    QCOMPARE(battery->text(), QStringLiteral("24.10V"));
    // QTRY_VERIFY keeps running the event loop until a paint arrives or its timeout ends.
    QTRY_VERIFY(counter.paints > 0);

    counter.paints = 0;
    // Hiding the text must also repaint even though the size stays fixed.
    battery->setShowText(false);
    QTRY_VERIFY(counter.paints > 0);
}

void TestIndicators::batterySizeHint_data()
{
    QTest::addColumn<bool>("showText");
    QTest::addColumn<bool>("charging");

    // All four combinations of text and charging; charging shows the lightning even without text.
    QTest::newRow("text") << true << false;
    QTest::newRow("glyph only") << false << false;
    QTest::newRow("charging") << true << true;
    QTest::newRow("charging, no text") << false << true;
}

void TestIndicators::batterySizeHint()
{
    QFETCH(bool, showText);
    QFETCH(bool, charging);

    Battery battery;
    // Margins are left 1, top 2, right 3, bottom 4, so they add 4 to the width and 6 to the
    // height.
    battery.setContentsMargins(1, 2, 3, 4);
    // 100 percent gives the full glyph and the text "100%", both used in the expected size.
    battery.setPercent(100);
    battery.setShowText(showText);
    battery.setCharging(charging);

    QFont glyphFont = battery.font();
    glyphFont.setPixelSize(24);
    glyphFont.setFamily(QStringLiteral("FontAwesome"));
    const QFontMetrics glyphMetrics(glyphFont);
    const QFontMetrics textMetrics(battery.font());
    // Width: glyph advance plus left and right margins plus the 5-pixel gap; height: one glyph
    // line plus top and bottom margins.
    QSize expected(glyphMetrics.horizontalAdvance(QString(velkaron::glyph::BatteryFull)) + 1 + 3 + 5,
                   glyphMetrics.height() + 2 + 4);
    if (showText || charging) {
        // Charging measures the lightning, otherwise the text, both with the widget's own font
        // metrics.
        const QString beside = charging ? QString(velkaron::glyph::Lightning) : QStringLiteral("100%");
        // The heights add up: the text's line under the glyph's.
        expected += QSize(textMetrics.horizontalAdvance(beside), textMetrics.height());
    }
    // With glyph only, the expected size keeps the 5-pixel gap although nothing is drawn beside
    // the glyph.
    QCOMPARE(battery.sizeHint(), expected);
}

void TestIndicators::wifiPictures()
{
    // Never used except for being constructed before the first picture is loaded and kept alive
    // through the loops.
    WiFiWidget registersResources;
    for (const QString &set : {QStringLiteral("darkblue"), QStringLiteral("white")}) {
        for (int number = 0; number <= 4; ++number) {
            const QImage picture = wifiPicture(set, number);
            // The failure message names the missing picture, such as "white/3".
            QVERIFY2(!picture.isNull(), qPrintable(QStringLiteral("%1/%2").arg(set).arg(number)));
            // Every picture is 110 x 100; wifiSizeAndPaint scales from that size.
            QCOMPARE(picture.size(), QSize(110, 100));
        }
        QVERIFY(wifiPicture(set, 5).isNull());
    }
    // The two sets must differ, or wifiStyle could not tell which set is shown.
    QVERIFY(wifiPicture(QStringLiteral("darkblue"), 4) != wifiPicture(QStringLiteral("white"), 4));
}

void TestIndicators::wifiSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("picture");

    // Bands of 25: 1 to 25 give picture 1, 26 to 50 picture 2, 51 to 75 picture 3, 76 to 100
    // picture 4; only 0 gives picture 0.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("25") << 25 << 1;
    QTest::newRow("26") << 26 << 2;
    QTest::newRow("50") << 50 << 2;
    QTest::newRow("51") << 51 << 3;
    QTest::newRow("75") << 75 << 3;
    QTest::newRow("76") << 76 << 4;
    QTest::newRow("100") << 100 << 4;
    // Outside 0 to 100 the value is clamped, so there is always a picture.
    QTest::newRow("101") << 101 << 4;
    QTest::newRow("1000") << 1000 << 4;
    QTest::newRow("-10") << -10 << 0;
    QTest::newRow("-30") << -30 << 0;
}

void TestIndicators::wifiSignal()
{
    QFETCH(int, signal);
    QFETCH(int, picture);

    WiFiProbe wifi;
    // No picture exists before the first signal is set.
    QVERIFY(wifi.picture().isNull());
    wifi.setSignal(signal);
    // The default style uses the "darkblue" set.
    QCOMPARE(wifi.picture(), wifiPicture(QStringLiteral("darkblue"), picture));
}

void TestIndicators::wifiStyle()
{
    WiFiProbe wifi;
    // 60 falls in the 51 to 75 band, picture 3.
    wifi.setSignal(60);
    wifi.setStyle(WiFiWidget::White);
    // setStyle alone does not reload the picture; the darkblue one is still shown.
    QCOMPARE(wifi.picture(), wifiPicture(QStringLiteral("darkblue"), 3));
    wifi.setSignal(60);
    // The next setSignal, even with the same value, picks up the white set.
    QCOMPARE(wifi.picture(), wifiPicture(QStringLiteral("white"), 3));
    // Style 5 is not a known style; the next picture comes from the darkblue set again, here
    // picture 1 for signal 10.
    wifi.setStyle(WiFiWidget::Style(5));
    wifi.setSignal(10);
    QCOMPARE(wifi.picture(), wifiPicture(QStringLiteral("darkblue"), 1));
}

void TestIndicators::wifiSizeAndPaint()
{
    WiFiWidget wifi;
    // Margins 2 and 4 across, 3 and 5 down, add 6 to the width and 8 to the height.
    wifi.setContentsMargins(2, 3, 4, 5);
    // 58 minus 8 leaves a contents height of 50, and 100 minus 6 a contents width of 94.
    wifi.resize(100, 58);
    // Without a picture the hint is 0 wide and 50 high inside the margins.
    QCOMPARE(wifi.sizeHint(), QSize(0, 50) + QSize(6, 8));
    wifi.setSignal(100);
    // 110 x 100 scaled to the contents height of 50, plus the margins.
    QCOMPARE(wifi.sizeHint(), QSize(55 + 6, 50 + 8));

    const QImage painted = render(&wifi);
    // Scaling into 94 x 50 while keeping the aspect ratio gives 55 x 50, the same size as in the
    // hint.
    const QImage expected = wifiPicture(QStringLiteral("darkblue"), 4)
                                .scaled(QSize(94, 50), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The picture sits at the contents' top-left corner, (2, 3).
    QCOMPARE(painted.copy(QRect(QPoint(2, 3), expected.size())), expected);
    // Equal painted-pixel counts show nothing else was drawn around the picture.
    QCOMPARE(velkaron::test::paintedPixelCount(painted),
             velkaron::test::paintedPixelCount(expected));
}

void TestIndicators::popupPlacement_data()
{
    // The window position is in screen coordinates; the popup must stay placed relative to the
    // window wherever it lies.
    QTest::addColumn<QPoint>("windowAt");
    QTest::addColumn<QRect>("parentArea"); // inside the window
    QTest::addColumn<QPoint>("expected");   // the popup's position, relative to the window

    // Window 800 x 600, popup 300 x 200, parents 101 x 41 (odd, so that halves are exact).
    QTest::newRow("middle: centred below") << QPoint(0, 0) << QRect(350, 250, 101, 41) << QPoint(250, 290);
    // Below would end at 740, past the window's 600; above gives 299, which is 500 minus 200 minus
    // 1.
    QTest::newRow("near the bottom: above") << QPoint(0, 0) << QRect(350, 500, 101, 41) << QPoint(250, 299);
    // Centring gives 20 + 50 - 150 = -80, clamped to the window's left edge at 0.
    QTest::newRow("near the left edge") << QPoint(0, 0) << QRect(20, 250, 101, 41) << QPoint(0, 290);
    // Centring gives 580, whose right end 880 passes 800; the popup is pulled back to 499.
    QTest::newRow("near the right edge") << QPoint(0, 0) << QRect(680, 250, 101, 41) << QPoint(499, 290);
    // Both rules at once: x clamped to 0 and y above at 550 - 200 - 1 = 349.
    QTest::newRow("bottom left corner") << QPoint(0, 0) << QRect(0, 550, 101, 41) << QPoint(0, 349);
    // The same numbers as near the bottom, measured from the window at (120, 70), show clamping
    // works relative to the window, not the screen.
    QTest::newRow("window away from the origin")
        << QPoint(120, 70) << QRect(20, 500, 101, 41) << QPoint(0, 299);
}

void TestIndicators::popupPlacement()
{
    QFETCH(QPoint, windowAt);
    QFETCH(QRect, parentArea);
    QFETCH(QPoint, expected);

    QWidget window;
    // The window's geometry sets its contents area, which the expected positions are relative to.
    window.setGeometry(QRect(windowAt, QSize(800, 600)));
    auto *parent = new QWidget(&window);
    parent->setGeometry(parentArea);
    window.show();
    // Waiting for exposure makes the window's geometry and its children's screen positions final
    // before the popup places itself.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    PopupWidget popup(parent);
    auto *layout = new QHBoxLayout(&popup);
    // 10-pixel margins around the 280 x 180 label make the popup exactly 300 x 200.
    layout->setContentsMargins(10, 10, 10, 10);
    auto *content = new QLabel(QStringLiteral("Battery 80%"), &popup);
    content->setFixedSize(280, 180);
    layout->addWidget(content);
    popup.show();

    QCOMPARE(popup.size(), QSize(300, 200));
    // The popup is a top-level window, so its pos() is in screen coordinates and the window's
    // top-left is subtracted.
    QCOMPARE(popup.pos() - window.geometry().topLeft(), expected);
    // Closed explicitly so this row's popup is gone before the next row opens one.
    popup.close();
}

void TestIndicators::popupWithoutParent()
{
    // Without a parent there is nothing to place against.
    PopupWidget popup;
    auto *layout = new QHBoxLayout(&popup);
    auto *content = new QLabel(QStringLiteral("small"), &popup);
    content->setFixedSize(40, 10);
    layout->addWidget(content);
    popup.move(33, 44);
    popup.adjustSize();
    // The 40 x 10 label still yields a 100 x 50 popup.
    QCOMPARE(popup.size(), QSize(100, 50));
    // adjustSize keeps the position given by move.
    QCOMPARE(popup.pos(), QPoint(33, 44));
    // The popup window flag and a translucent background are set by the widget itself.
    QVERIFY(popup.windowFlags() & Qt::Popup);
    QVERIFY(popup.testAttribute(Qt::WA_TranslucentBackground));
}

void TestIndicators::popupPaintsCard()
{
    PopupWidget popup;
    popup.resize(200, 120);
    const QImage card = render(&popup);
    // The centre of the card is opaque white.
    QCOMPARE(card.pixelColor(100, 60), QColor(Qt::white));
    // The corner at (0, 0) stays fully transparent.
    QCOMPARE(qAlpha(card.pixel(0, 0)), 0);
    // Near the left edge, pixels are painted only faintly, with alpha between 1 and 59.
    QVERIFY(qAlpha(card.pixel(5, 60)) > 0);
    QVERIFY(qAlpha(card.pixel(5, 60)) < 60);
}

// Creates the application object the widgets need and runs the slots in declaration order; the
// .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestIndicators)
#include "tst_indicators.moc"
