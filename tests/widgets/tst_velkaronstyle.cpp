/*
 * Tests the custom style and its drawing helpers by painting into transparent ARGB images and
 * reading the pixels back. The panel tests paint one card with its shadow through
 * velkaron::drawWidget and check four things: the white interior, an alpha that falls as it moves
 * outward, the absence of seams where shadow pieces meet, and that the painter's pen and brush are
 * left as they were. The icon tests map MIME types to single glyph characters and check the
 * colours that createIcon paints into each icon mode. The style tests compare VelkaronStyle with a
 * plain Fusion style for pixel metrics, item-view row backgrounds and item text layout.
 * initTestCase checks for the icon font before any glyph is drawn.
 */
#include "drawwidget.h"
#include "glyphicons.h"
#include "glyphs.h"
#include "imageprobe.h"
#include "velkaronstyle.h"

#include <QApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QtTest>

using velkaron::test::dominantOpaqueColour;

namespace {

// An outer proxy that answers the decoration-selection hint itself: the row painting must
// ask the outermost proxy, not its own base.
class DecorationHintStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the inner style and makes itself that style's proxy, so the
    // inner style's own calls to proxy()->styleHint() land here.
    DecorationHintStyle(QStyle *inner, int hint)
        : QProxyStyle(inner)
        , m_hint(hint)
    {
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only this one hint is overridden, so every other query, including pixel metrics, is
        // answered by the wrapped style.
        if (hint == SH_ItemView_ShowDecorationSelected)
            return m_hint;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int m_hint;
};

// A premultiplied image cleared to full transparency, so any pixel with a non-zero alpha
// afterwards was painted by the code under test.
QImage transparentImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Paints one panel over the whole image; the tests below rely on the card being inset by 10 px on
// each side, so a 200x100 image gives a card from (10, 10) to (190, 90).
QImage panelImage(const QSize &size)
{
    QImage image = transparentImage(size);
    QPainter painter(&image);
    // Antialiasing grades the rounded corners and the shadow's edge, and the fade and seam tests
    // measure those alpha steps.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    velkaron::drawWidget(painter, QRectF(QPointF(0, 0), size), 10, 10, QColor(0, 0, 0, 50),
                         Qt::transparent);
    return image;
}

} // namespace

class TestVelkaronStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fileIcon_data();
    void fileIcon();
    void createIconModes();

    void panelInteriorAndShadow();
    void panelShadowFadesOutward_data();
    void panelShadowFadesOutward();
    void panelShadowHasNoSeams();
    void panelLeavesPainterAsItWas();

    void pixelMetrics();
    void itemViewRow_data();
    void itemViewRow();
    void itemTextWraps();
};

void TestVelkaronStyle::initTestCase()
{
    // The glyph tests render icon-font characters, so a missing font would make them fail in ways
    // unrelated to the style.
    QVERIFY2(velkaron::test::fontInstalled(QStringLiteral("FontAwesome")),
             "the FontAwesome font (fonts-font-awesome) must be installed");
}

void TestVelkaronStyle::fileIcon_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QChar>("glyph");

    using namespace velkaron::glyph;
    // An empty name gives an invalid QMimeType, and getFileIcon must still fall back to the
    // generic File glyph.
    QTest::newRow("invalid type") << QString() << File;
    QTest::newRow("html") << "text/html" << File;
    QTest::newRow("directory") << "inode/directory" << Folder;
    QTest::newRow("png") << "image/png" << ImageFile;
    QTest::newRow("svg") << "image/svg+xml" << ImageFile;
    QTest::newRow("ogv") << "video/ogg" << VideoFile;
    QTest::newRow("wav") << "audio/x-wav" << AudioFile;
    QTest::newRow("pdf") << "application/pdf" << PdfFile;
    QTest::newRow("doc") << "application/msword" << WordFile;
    QTest::newRow("docx") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                          << WordFile;
    QTest::newRow("xls") << "application/vnd.ms-excel" << SpreadsheetFile;
    QTest::newRow("xlsx") << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                          << SpreadsheetFile;
    QTest::newRow("ppt") << "application/vnd.ms-powerpoint" << PresentationFile;
    QTest::newRow("pptx")
        << "application/vnd.openxmlformats-officedocument.presentationml.presentation"
        << PresentationFile;
    // Types with no special icon (plain text, octet stream, and html above) all map to the generic
    // File glyph.
    QTest::newRow("plain text") << "text/plain" << File;
    QTest::newRow("octet stream") << "application/octet-stream" << File;
}

void TestVelkaronStyle::fileIcon()
{
    QFETCH(QString, typeName);
    QFETCH(QChar, glyph);

    const QMimeType type = QMimeDatabase().mimeTypeForName(typeName);
    // Makes a row fail here when the MIME database lacks a type, instead of failing on the glyph
    // comparison.
    QCOMPARE(type.isValid(), !typeName.isEmpty());
    // The icon is compared as a one-character string built from the expected glyph.
    QCOMPARE(velkaron::getFileIcon(type), QString(glyph));
}

void TestVelkaronStyle::createIconModes()
{
    const QString glyph(velkaron::glyph::Folder);

    // With only a glyph and a colour, a single 128x128 pixmap is registered, and only for Normal
    // mode.
    const QIcon single = velkaron::createIcon(glyph, Qt::red);
    QCOMPARE(single.availableSizes(QIcon::Normal), QList<QSize>{QSize(128, 128)});
    QVERIFY(single.availableSizes(QIcon::Active).isEmpty());
    const QImage normal = single.pixmap(128, QIcon::Normal).toImage();
    QCOMPARE(dominantOpaqueColour(normal), QColor(Qt::red));
    // 128 * 128 / 4 = 4096, so more than a quarter of the 16384 pixels must be inked.
    QVERIFY2(velkaron::test::paintedPixelCount(normal) > 128 * 128 / 4,
             "the glyph should fill a good part of the pixmap");
    // Without an Active pixmap Qt derives one from the Normal pixmap.
    QVERIFY(!single.pixmap(128, QIcon::Active).isNull());

    // The extra arguments add a 128x128 Active pixmap painted in the second colour.
    const QIcon twoModes = velkaron::createIcon(glyph, Qt::red, true, Qt::blue);
    QCOMPARE(twoModes.availableSizes(QIcon::Active), QList<QSize>{QSize(128, 128)});
    QCOMPARE(dominantOpaqueColour(twoModes.pixmap(128, QIcon::Normal).toImage()),
             QColor(Qt::red));
    QCOMPARE(dominantOpaqueColour(twoModes.pixmap(128, QIcon::Active).toImage()),
             QColor(Qt::blue));
}

void TestVelkaronStyle::panelInteriorAndShadow()
{
    const QImage image = panelImage(QSize(200, 100));

    // The white card spans (10, 10)-(190, 90); its rounded corners leave the corner pixel of
    // the card's bounding box to the shadow.
    for (const QPoint &inside : {QPoint(100, 50), QPoint(10, 50), QPoint(189, 50), QPoint(100, 10),
                                 QPoint(100, 89), QPoint(20, 20), QPoint(179, 79)}) {
        // The points include the card's first and last columns (10 and 189) and rows (10 and 89),
        // so the card covers x 10..189 and y 10..89 inclusive.
        QCOMPARE(image.pixelColor(inside), QColor(Qt::white));
    }
    // The rounded corner leaves this bounding-box corner pixel to the shadow, so it must not be
    // pure white.
    QVERIFY(image.pixelColor(10, 10) != QColor(Qt::white));

    // The outermost pixels are transparent: the shadow has faded out before the edge.
    for (const QPoint &outer : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99),
                                QPoint(0, 50), QPoint(199, 50), QPoint(100, 0), QPoint(100, 99)}) {
        // The four image corners and the four edge midpoints are all fully transparent.
        QCOMPARE(qAlpha(image.pixel(outer)), 0);
    }
}

void TestVelkaronStyle::panelShadowFadesOutward_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("step");

    // From the first pixel outside the card towards the edge of the image.
    QTest::newRow("left") << QPoint(9, 50) << QPoint(-1, 0);
    // Each straight row starts on the first pixel just past the card's edge, e.g. x = 190 is one
    // column right of the last white column 189.
    QTest::newRow("right") << QPoint(190, 50) << QPoint(1, 0);
    QTest::newRow("top") << QPoint(100, 9) << QPoint(0, -1);
    QTest::newRow("bottom") << QPoint(100, 90) << QPoint(0, 1);
    // The diagonal rows start inside the card's bounding box, but the first check in the test
    // requires shadow there (alpha at most 60), so these points lie outside the rounded corner.
    QTest::newRow("top-left") << QPoint(12, 12) << QPoint(-1, -1);
    QTest::newRow("bottom-left") << QPoint(12, 87) << QPoint(-1, 1);
    QTest::newRow("top-right") << QPoint(187, 12) << QPoint(1, -1);
    QTest::newRow("bottom-right") << QPoint(187, 87) << QPoint(1, 1);
}

void TestVelkaronStyle::panelShadowFadesOutward()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, step);

    const QImage image = panelImage(QSize(200, 100));
    QVector<int> alphas;
    // Samples from the start point until the step leaves the image; "left" reads x = 9 down to 0,
    // which is ten samples.
    for (QPoint at = start; image.rect().contains(at); at += step)
        alphas << qAlpha(image.pixel(at));

    // The pixel next to the card must carry visible shadow, with an alpha in 21..60.
    QVERIFY2(alphas.first() > 20 && alphas.first() <= 60,
             qPrintable(QStringLiteral("shadow next to the card: %1").arg(alphas.first())));
    // The shadow must have faded out completely by the image edge.
    QCOMPARE(alphas.last(), 0);
    // Each step outward must not raise the alpha, which rules out bands or rings in the shadow.
    for (int i = 1; i < alphas.size(); ++i)
        QVERIFY2(alphas.at(i) <= alphas.at(i - 1), qPrintable(QStringLiteral("step %1").arg(i)));
}

void TestVelkaronStyle::panelShadowHasNoSeams()
{
    // Along the first ring outside the card, where an edge strip meets a corner square, the
    // shadow neither breaks off nor doubles up.
    const QImage image = panelImage(QSize(200, 100));
    // Scans count pixels from a start point and fails on a fully transparent pixel or on a jump of
    // more than 8 in alpha between neighbours; a failed QVERIFY2 returns from the lambda, ending
    // only that line's scan, while the failure stays recorded for the test.
    const auto checkLine = [&](QPoint from, QPoint step, int count) {
        int previous = qAlpha(image.pixel(from));
        for (int i = 1; i < count; ++i) {
            const QPoint at = from + step * i;
            const int alpha = qAlpha(image.pixel(at));
            QVERIFY2(alpha > 0, qPrintable(QStringLiteral("gap at %1,%2").arg(at.x()).arg(at.y())));
            QVERIFY2(qAbs(alpha - previous) <= 8,
                     qPrintable(QStringLiteral("seam at %1,%2: %3 after %4")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(alpha)
                                    .arg(previous)));
            previous = alpha;
        }
    };
    // The left ring column x = 9 is scanned over y 14..85, which spans the edge strip and runs
    // into the corner regions at both ends.
    checkLine(QPoint(9, 14), QPoint(0, 1), 72);
    checkLine(QPoint(190, 14), QPoint(0, 1), 72);
    // The top ring row y = 9 is scanned over x 14..185; the bottom row below uses y = 90 over the
    // same range.
    checkLine(QPoint(14, 9), QPoint(1, 0), 172);
    checkLine(QPoint(14, 90), QPoint(1, 0), 172);
}

void TestVelkaronStyle::panelLeavesPainterAsItWas()
{
    QImage image = transparentImage(QSize(60, 60));
    QPainter painter(&image);
    const QPen pen(Qt::red, 3);
    const QBrush brush(Qt::blue);
    painter.setPen(pen);
    painter.setBrush(brush);
    // drawWidget sets its own pen and brush, so it has to restore the caller's pen and brush
    // before it returns.
    velkaron::drawWidget(painter, image.rect(), 10, 10, QColor(0, 0, 0, 50), Qt::transparent);
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), brush);
}

void TestVelkaronStyle::pixelMetrics()
{
    // The style wraps its own Fusion instance; a second, separate Fusion instance gives the
    // reference values and is freed by the unique_ptr.
    VelkaronStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));

    // Small icons and indicators have fixed sizes, while large icons and button margins pass
    // through unchanged from Fusion.
    QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize), 42);
    QCOMPARE(style.pixelMetric(QStyle::PM_IndicatorWidth), 36);
    QCOMPARE(style.pixelMetric(QStyle::PM_IndicatorHeight), 36);
    QCOMPARE(style.pixelMetric(QStyle::PM_LargeIconSize),
             fusion->pixelMetric(QStyle::PM_LargeIconSize));
    QCOMPARE(style.pixelMetric(QStyle::PM_ButtonMargin), fusion->pixelMetric(QStyle::PM_ButtonMargin));

    // After setIconSize, the small-icon metric follows the width (30), not the height (50).
    style.setIconSize(QSize(30, 50));
    QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize), 30);
}

void TestVelkaronStyle::itemViewRow_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("decorationHint");
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<int>("widgetState"); // 0 none, 1 enabled widget, 2 disabled widget
    QTest::addColumn<bool>("optionEnabled");
    QTest::addColumn<bool>("optionActive");
    QTest::addColumn<int>("optionVersion");
    QTest::addColumn<QColor>("expected"); // invalid: nothing painted

    // A default QColor is invalid, which the test reads as "no pixel may be painted".
    const QColor none;
    // Each state maps to a different palette group; this row is selected, enabled and active, so
    // it expects the Active highlight, red.
    QTest::newRow("selected, active") << true << 1 << false << 0 << true << true << 4 << QColor("#ff0000");
    QTest::newRow("selected, inactive") << true << 1 << false << 0 << true << false << 4 << QColor("#00ff00");
    // Without State_Enabled on the option and with no widget, the Disabled group applies, giving
    // blue.
    QTest::newRow("selected, option disabled") << true << 1 << false << 0 << false << true << 4 << QColor("#0000ff");
    // A disabled widget forces the Disabled group even though the option claims to be enabled.
    QTest::newRow("selected, widget disabled") << true << 1 << false << 2 << true << true << 4 << QColor("#0000ff");
    // When a widget is passed, its enabled state wins over the option's missing State_Enabled,
    // giving the Active highlight again.
    QTest::newRow("selected, widget enabled, option not") << true << 1 << false << 1 << false << true << 4 << QColor("#ff0000");
    // When the outer proxy turns the decoration hint off, a selected row paints nothing of its
    // own.
    QTest::newRow("selected, hint off") << true << 0 << false << 0 << true << true << 4 << none;
    // With the hint off, an alternate row still gets the AlternateBase fill.
    QTest::newRow("selected, hint off, alternate") << true << 0 << true << 0 << true << true << 4 << QColor("#ffff00");
    // Selection takes precedence over the alternate fill.
    QTest::newRow("selected and alternate") << true << 1 << true << 0 << true << true << 4 << QColor("#ff0000");
    QTest::newRow("alternate") << false << 1 << true << 0 << true << true << 4 << QColor("#ffff00");
    // An inactive alternate row uses the Inactive AlternateBase, cyan.
    QTest::newRow("alternate, inactive") << false << 1 << true << 0 << true << false << 4 << QColor("#00ffff");
    QTest::newRow("plain") << false << 1 << false << 0 << true << true << 4 << none;
    // With option version 3, nothing is painted even for a selected, alternate row.
    QTest::newRow("old option version") << true << 1 << true << 0 << true << true << 3 << none;
}

void TestVelkaronStyle::itemViewRow()
{
    QFETCH(bool, selected);
    QFETCH(int, decorationHint);
    QFETCH(bool, alternate);
    QFETCH(int, widgetState);
    QFETCH(bool, optionEnabled);
    QFETCH(bool, optionActive);
    QFETCH(int, optionVersion);
    QFETCH(QColor, expected);

    // Allocated with new because the outer proxy below takes ownership and deletes it when it goes
    // out of scope.
    auto *style = new VelkaronStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Building the outer proxy makes it the inner style's proxy, so the row painting reads the
    // hint from here.
    DecorationHintStyle outer(style, decorationHint);

    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor("#ff0000"));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor("#00ff00"));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor("#0000ff"));
    palette.setColor(QPalette::Active, QPalette::AlternateBase, QColor("#ffff00"));
    palette.setColor(QPalette::Inactive, QPalette::AlternateBase, QColor("#00ffff"));
    palette.setColor(QPalette::Disabled, QPalette::AlternateBase, QColor("#ff00ff"));

    QStyleOptionViewItem option;
    option.version = optionVersion;
    option.rect = QRect(0, 0, 40, 20);
    option.palette = palette;
    option.state = QStyle::State_None;
    if (selected)
        option.state |= QStyle::State_Selected;
    if (optionEnabled)
        option.state |= QStyle::State_Enabled;
    if (optionActive)
        option.state |= QStyle::State_Active;
    if (alternate)
        option.features |= QStyleOptionViewItem::Alternate;

    QWidget widget;
    // Only widgetState 2 disables the widget; 0 passes no widget at all.
    widget.setEnabled(widgetState != 2);

    QImage image = transparentImage(QSize(40, 20));
    QPainter painter(&image);
    style->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter,
                         widgetState ? &widget : nullptr);
    // The painter must finish before the image is inspected.
    painter.end();

    // An invalid expected colour means no pixel may be painted; otherwise the most frequent colour
    // in the whole image must match.
    if (!expected.isValid())
        QCOMPARE(velkaron::test::paintedPixelCount(image), 0);
    else
        QCOMPARE(velkaron::test::dominantColour(image, image.rect()), expected);
}

void TestVelkaronStyle::itemTextWraps()
{
    const QString text = QStringLiteral("several short words that cannot fit on one line");
    const QRect area(0, 0, 90, 200);
    // Paints the text into a 90 px wide area and returns the index just past the lowest row that
    // holds any ink, which is the height the text takes up.
    const auto inkedRows = [&](QStyle &style) {
        QImage image = transparentImage(area.size());
        QPainter painter(&image);
        QPalette palette;
        palette.setColor(QPalette::WindowText, Qt::black);
        // The flags contain no Qt::TextWordWrap, so any wrapping here comes from the style itself.
        style.drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignTop, palette, true, text,
                           QPalette::WindowText);
        painter.end();
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    rows = y + 1;
                    break;
                }
            }
        }
        return rows;
    };

    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    VelkaronStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    // The application font's line height is the unit; Fusion must stay within one line, while
    // VelkaronStyle must take more than two lines.
    const int lineHeight = QFontMetrics(QApplication::font()).height();
    QVERIFY(inkedRows(*fusion) <= lineHeight);
    QVERIFY(inkedRows(style) > 2 * lineHeight);
}

QTEST_MAIN(TestVelkaronStyle)
#include "tst_velkaronstyle.moc"
