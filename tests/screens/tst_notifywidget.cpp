/*
 * Tests the notification banner from outside, through showNotify, hideNotify, setFontNotify,
 * getFontNotify and the child label named lbl_notify. Each test builds a fresh Banner fixture,
 * shown and exposed at 400 by 100, and checks that exposure first. It then drives the banner and
 * compares the label's text, font pixel size or painted pixels with what it expects. fits repeats
 * the word-wrapped, top and centre aligned measurement that the tests take as the banner's rule
 * for shrinking text. inkHeight renders the label into an image to see which font was really
 * painted.
 */
#include "gallery.h"
#include "notifywidget.h"
#include "shownwidget.h"
#include "warningfreetest.h"

#include <QLabel>
#include <QStyle>
#include <QtTest>

namespace {

QLabel *labelOf(const NotifyWidget &banner)
{
    // Found by object name anywhere below the banner; every caller uses the result without a null
    // check.
    return banner.findChild<QLabel *>(QStringLiteral("lbl_notify"));
}

// Whether the text fits the label in that font: the measure by which the banner shrinks it.
bool fits(const QLabel *label, const QFont &font, const QString &text)
{
    // The label's own rect gives the wrap width, and the returned rect grows past it when the text
    // overflows, which the size comparison below detects.
    const QRect needed = QFontMetrics(font).boundingRect(
        label->rect(), Qt::TextWordWrap | Qt::AlignTop | Qt::AlignHCenter, text);
    return label->width() >= needed.width() && label->height() >= needed.height();
}

QFont pixelFont(const QFont &base, int pixels)
{
    // A copy, so only the pixel size differs from the given font.
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

// The rows, in the middle of the label's content (inside its 5 px border, 15 px margins and
// rounded corners), holding white ink of a short centred text.
int inkHeight(QLabel *label)
{
    QImage image(label->size(), QImage::Format_ARGB32);
    // A black background makes the white ink the only thing above the gray threshold of 128 below.
    image.fill(Qt::black);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Cuts a quarter of the width off each side and 20 px (5 px border plus 15 px margin) off top
    // and bottom; for a 400 px wide label the scan covers x from 100 to 299.
    const QRect content = image.rect().adjusted(label->width() / 4, 20, -label->width() / 4, -20);
    int top = -1;
    int bottom = -1;
    for (int y = content.top(); y <= content.bottom(); ++y) {
        for (int x = content.left(); x <= content.right(); ++x) {
            // One bright pixel marks the whole row as inked, so the rest of the row is skipped.
            if (qGray(image.pixel(x, y)) > 128) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    // Rows from the first to the last inked one, inclusive: ink on rows 40 to 52 gives 13, and no
    // ink gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}

struct Banner
{
    NotifyWidget banner;
    // Members are built in declaration order, so the banner exists before it is shown; tests read
    // this flag before doing anything else.
    const bool exposed = velkaron::test::showExposed(banner, QSize(400, 100));
    QLabel *label() const { return labelOf(banner); }
};

} // namespace

/*
 * The notification banner: the text it shows, the font that fits it (as the label draws it,
 * also after the sheet is applied again), and clearing now, later or not at all.
 */
class TestNotifyWidget : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void plusSignsGo_data();
    void plusSignsGo();
    void fittedSize_data();
    void fittedSize();
    void fittedSizeIsDrawn();
    void clearingRestoresTheFont();
    void delayedClear();
    void laterTextCancelsTheDelayedClear();
    void hidingClears();
    void gallery();
};

void TestNotifyWidget::plusSignsGo_data()
{
    // Each row pairs the text passed to showNotify with the label text expected: every plus sign
    // is dropped and nothing else, so spaces around a dropped sign stay.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a+b") << "a+b"
                         << "ab";
    QTest::newRow("every one") << "+1 + 2 = +3+"
                               << "1  2 = 3";
    // Nothing but plus signs leaves an empty label, and the banner still counts as visible.
    QTest::newRow("only plus signs") << "+++"
                                     << "";
}

void TestNotifyWidget::plusSignsGo()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Banner fixture;
    QVERIFY(fixture.exposed);
    fixture.banner.showNotify(text);
    QCOMPARE(fixture.label()->text(), shown);
    QVERIFY(fixture.banner.isVisibleNotify());
}

void TestNotifyWidget::fittedSize_data()
{
    // size is "20" for the unshrunk size, "13" for the smallest size, or "between" for any size
    // strictly inside.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("size");
    QTest::newRow("short: 20 px") << "Hello!"
                                  << "20";
    QTest::newRow("two lines' worth: between")
        << "Please look at the camera and say your name so that I may remember you next time, "
           "and tell me what you would like to see today: the museum, the cafe or the exit"
        << "between";
    QTest::newRow("far too long: 13 px")
        << QString("Here is a very long answer that no banner of this size could ever hold. ")
               .repeated(20)
        << "13";
}

void TestNotifyWidget::fittedSize()
{
    QFETCH(QString, text);
    QFETCH(QString, size);
    Banner fixture;
    QVERIFY(fixture.exposed);
    QLabel *label = fixture.label();
    // Before any text the label is at its starting size of 20 px.
    QCOMPARE(label->font().pixelSize(), 20);

    fixture.banner.showNotify(text);
    const QFont font = label->font();
    const int pixels = font.pixelSize();
    if (size == QLatin1String("20")) {
        QCOMPARE(pixels, 20);
        QVERIFY(fits(label, font, text));
    } else if (size == QLatin1String("13")) {
        // Too long even at 13 px: the font stops at 13 and the text is left overflowing.
        QCOMPARE(pixels, 13);
        QVERIFY(!fits(label, font, text));
    } else {
        // The largest size that fits: if 16 px is chosen, the text must fit at 16 and must not fit
        // at 17.
        QVERIFY2(pixels > 13 && pixels < 20, qPrintable(QString::number(pixels)));
        QVERIFY(fits(label, font, text));
        QVERIFY(!fits(label, pixelFont(font, pixels + 1), text));
    }
    // The font reported by getFontNotify equals the fitted font the label holds.
    QCOMPARE(fixture.banner.getFontNotify(), font);
}

// The fitted font is what the label draws, also once the sheet has been applied to it again.
void TestNotifyWidget::fittedSizeIsDrawn()
{
    Banner fixture;
    QVERIFY(fixture.exposed);
    QLabel *label = fixture.label();
    // 200 characters of capitals and spaces, enough to push the size below 20.
    const QString text = QStringLiteral("HHHH ").repeated(40);
    fixture.banner.showNotify(text);
    const int pixels = label->font().pixelSize();
    QVERIFY(pixels < 20);

    // Applying the same sheet again and repolishing the label are the steps that could put the
    // sheet's own size back; processEvents lets the resulting events run before the size is
    // compared.
    fixture.banner.setStyleSheet(fixture.banner.styleSheet());
    label->style()->unpolish(label);
    label->style()->polish(label);
    QCoreApplication::processEvents();
    QCOMPARE(label->font().pixelSize(), pixels);
    // QFontInfo checks the font that was actually resolved, not only the one requested.
    QCOMPARE(QFontInfo(label->font()).pixelSize(), pixels);

    // One line of capitals: the ink is as tall as the fitted font's capitals, not the sheet's.
    fixture.banner.hideNotify();
    // As in clearingRestoresTheFont, the font set here is the one that the following hideNotify
    // puts back, so the short text below starts at the fitted size.
    fixture.banner.setFontNotify(pixelFont(label->font(), pixels));
    fixture.banner.hideNotify();
    fixture.banner.showNotify(QStringLiteral("HHH"));
    QCOMPARE(label->font().pixelSize(), pixels);
    // The tight bounds of one capital give the cap height; one pixel of difference is allowed for
    // rounding.
    const int capitals
        = QFontMetrics(label->font()).tightBoundingRect(QStringLiteral("H")).height();
    QVERIFY2(qAbs(inkHeight(label) - capitals) <= 1,
        qPrintable(QStringLiteral("ink %1, capitals %2").arg(inkHeight(label)).arg(capitals)));
}

void TestNotifyWidget::clearingRestoresTheFont()
{
    Banner fixture;
    QVERIFY(fixture.exposed);
    QLabel *label = fixture.label();
    const QString longText = QStringLiteral("A text long enough to make the banner shrink its "
                                            "font, which grows again once it is cleared. ")
                                 .repeated(3);
    fixture.banner.showNotify(longText);
    QVERIFY(label->font().pixelSize() < 20);
    // A delay of 0 clears at once: hidden, empty text, and the starting 20 px back.
    fixture.banner.hideNotify(0);
    QVERIFY(!fixture.banner.isVisibleNotify());
    QVERIFY(label->text().isEmpty());
    QCOMPARE(label->font().pixelSize(), 20);

    // A restore font of the owner's: the next text starts from it.
    fixture.banner.setFontNotify(pixelFont(label->font(), 30));
    fixture.banner.hideNotify();
    QCOMPARE(label->font().pixelSize(), 30);
    fixture.banner.showNotify(QStringLiteral("Hi"));
    QCOMPARE(label->font().pixelSize(), 30);
}

void TestNotifyWidget::delayedClear()
{
    Banner fixture;
    QVERIFY(fixture.exposed);
    fixture.banner.showNotify(QStringLiteral("Goodbye"));
    // With a 150 ms delay the text stays for now; QTRY_VERIFY then polls until it is gone.
    fixture.banner.hideNotify(150);
    QVERIFY(fixture.banner.isVisibleNotify());
    QCOMPARE(fixture.label()->text(), QStringLiteral("Goodbye"));
    QTRY_VERIFY(!fixture.banner.isVisibleNotify());
    QVERIFY(fixture.label()->text().isEmpty());
    QVERIFY(fixture.exposed);

    // A negative delay is none.
    fixture.banner.showNotify(QStringLiteral("Again"));
    // A negative delay clears immediately, as 0 does.
    fixture.banner.hideNotify(-5);
    QVERIFY(!fixture.banner.isVisibleNotify());
}

void TestNotifyWidget::laterTextCancelsTheDelayedClear()
{
    Banner fixture;
    QVERIFY(fixture.exposed);
    fixture.banner.showNotify(QStringLiteral("First"));
    fixture.banner.hideNotify(150);
    // The second text must cancel the pending clear; 400 ms is well past the 150 ms delay, so a
    // clear still pending would have fired.
    fixture.banner.showNotify(QStringLiteral("Second"));
    QTest::qWait(400);
    QVERIFY(fixture.banner.isVisibleNotify());
    QCOMPARE(fixture.label()->text(), QStringLiteral("Second"));
}

void TestNotifyWidget::hidingClears()
{
    Banner fixture;
    QVERIFY(fixture.exposed);
    fixture.banner.showNotify(QStringLiteral("Shown"));
    // Plain QWidget::hide clears the text and the notify state as hideNotify does.
    fixture.banner.hide();
    QVERIFY(!fixture.banner.isVisibleNotify());
    QVERIFY(fixture.label()->text().isEmpty());
}

void TestNotifyWidget::gallery()
{
    Banner fixture;
    QVERIFY(fixture.exposed);
    fixture.banner.showNotify(QStringLiteral("Hello! I am Velka, the guide. How can I help you?"));
    // The test requires saveToGallery to return a non-empty result.
    QVERIFY(!velkaron::test::saveToGallery(
        &fixture.banner, QStringLiteral("banner"), velkaron::test::screenBackdrop)
                 .isEmpty());
}

QTEST_MAIN(TestNotifyWidget)

#include "tst_notifywidget.moc"
