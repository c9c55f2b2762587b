/*
 * Checks kandril::wholeNumber, which turns a QVariant into an optional qint64 that stays empty
 * unless the value is an exact whole number in range, and kandril::pngDataUrl, which writes a
 * picture as a base64 PNG data URL. The number rows cover doubles at the edges of qint64, strictly
 * parsed texts and values of other types, and the range rows use the bounds 0 and 65535. The
 * picture slot decodes the URL back, compares compressed and bounded variants, and reads the PNG
 * size reported through an out pointer.
 */
#include "pagevalues.h"
#include "testpictures.h"

#include <QImage>
#include <QtTest>

#include <limits>
#include <optional>

// Lets an optional qint64 be a QTest data column.
Q_DECLARE_METATYPE(std::optional<qint64>)

using Number = std::optional<qint64>;

/*
 * Whole numbers as pages send them (their numbers arrive as double, texts as they are), and
 * pictures as PNG data URLs.
 */
class tst_PageValues : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumbers_data();
    void wholeNumbers();
    void ranges_data();
    void ranges();
    void pictures();
};

void tst_PageValues::wholeNumbers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Number>("expected");

    QTest::newRow("page number") << QVariant(42.0) << Number(42);
    QTest::newRow("negative") << QVariant(-7.0) << Number(-7);
    QTest::newRow("zero") << QVariant(0.0) << Number(0);
    // 2^53 is exact in a double, so it converts to the same integer.
    QTest::newRow("2^53") << QVariant(9007199254740992.0) << Number(9007199254740992LL);
    QTest::newRow("fraction") << QVariant(1.5) << Number();
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << Number();
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << Number();
    // 2^63 is one past qint64's largest value and is refused, while -2^63 below is exactly its
    // smallest and is accepted.
    QTest::newRow("2^63") << QVariant(9223372036854775808.0) << Number();
    QTest::newRow("-2^63") << QVariant(-9223372036854775808.0)
                           << Number(std::numeric_limits<qint64>::min());
    // Texts are parsed as signed 64-bit integers; this one needs more than 32 bits.
    QTest::newRow("text") << QVariant(QStringLiteral("4294967295")) << Number(4294967295LL);
    QTest::newRow("signed text") << QVariant(QStringLiteral("-12")) << Number(-12);
    QTest::newRow("word") << QVariant(QStringLiteral("abc")) << Number();
    QTest::newRow("text with a fraction") << QVariant(QStringLiteral("1.0")) << Number();
    // Parsing is strict: no blanks, no decimal point and nothing beyond 64 bits.
    QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 5")) << Number();
    QTest::newRow("empty text") << QVariant(QString()) << Number();
    QTest::newRow("text beyond 64 bits")
        << QVariant(QStringLiteral("99999999999999999999")) << Number();
    // A bool is not taken as 1 or 0.
    QTest::newRow("true") << QVariant(true) << Number();
    QTest::newRow("null") << QVariant() << Number();
    QTest::newRow("list") << QVariant(QVariantList {1}) << Number();
    // In-process values of integer types are taken while they fit in qint64; an unsigned 2^63 does
    // not.
    QTest::newRow("in-process int") << QVariant(int(-3)) << Number(-3);
    QTest::newRow("in-process uint") << QVariant(uint(4000000000u)) << Number(4000000000LL);
    QTest::newRow("in-process 2^63") << QVariant(qulonglong(1) << 63) << Number();
}

void tst_PageValues::wholeNumbers()
{
    QFETCH(QVariant, value);
    QFETCH(Number, expected);
    QCOMPARE(kandril::wholeNumber(value), expected);
}

void tst_PageValues::ranges_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Number>("expected");

    // Both bounds are inclusive, so 0 and 65535 are accepted and one step beyond either is
    // refused.
    QTest::newRow("lowest") << QVariant(0.0) << Number(0);
    QTest::newRow("highest") << QVariant(65535.0) << Number(65535);
    QTest::newRow("above") << QVariant(65536.0) << Number();
    QTest::newRow("below") << QVariant(-1.0) << Number();
    // A text is held to the range after parsing, just like a double.
    QTest::newRow("text above") << QVariant(QStringLiteral("65536")) << Number();
}

void tst_PageValues::ranges()
{
    QFETCH(QVariant, value);
    QFETCH(Number, expected);
    QCOMPARE(kandril::wholeNumber(value, 0, 65535), expected);
}

void tst_PageValues::pictures()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const QString url = kandril::pngDataUrl(picture);
    QVERIFY(url.startsWith(QStringLiteral("data:image/png;base64,")));
    // The base64 has no line breaks, so the URL stays on one line.
    QVERIFY(!url.contains(QLatin1Char('\n')));
    const QByteArray bytes
        = QByteArray::fromBase64(url.mid(kandril::pngDataUrlPrefix().size()).toLatin1());
    QVERIFY(bytes.startsWith("\x89PNG"));
    const QImage decoded = QImage::fromData(bytes, "PNG");
    QCOMPARE(decoded.size(), QSize(64, 48));
    // The pixel matches exactly, so the default encoding loses nothing of this colour.
    QCOMPARE(decoded.pixelColor(10, 10), QColor(10, 200, 30));

    // Compressed, the same picture in fewer bytes.
    const QString compressed = kandril::pngDataUrl(picture, 80);
    // With 80 the URL is under a tenth of the default's length; on failure its length is printed.
    QVERIFY2(compressed.size() < url.size() / 10, qPrintable(QString::number(compressed.size())));
    // The smaller PNG still decodes to the same picture as the default one.
    QCOMPARE(velkaron::test::dataUrlPicture(compressed), decoded);
    // Within a bound on the PNG's bytes, or nothing.
    QCOMPARE(kandril::pngDataUrl(picture, 80, 1000), compressed);
    // With 100 the PNG no longer fits in 1000 bytes, and the result is a null string rather than a
    // cut URL.
    QVERIFY(kandril::pngDataUrl(picture, 100, 1000).isNull());
    // What the PNG took, within the bound and beyond it.
    qint64 pngBytes = 0;
    QCOMPARE(kandril::pngDataUrl(picture, 80, 1000, &pngBytes), compressed);
    // pngBytes receives the PNG's own length, the decoded size of the base64 body.
    QCOMPARE(pngBytes,
        QByteArray::fromBase64(compressed.mid(kandril::pngDataUrlPrefix().size()).toLatin1())
            .size());
    QVERIFY(kandril::pngDataUrl(picture, 100, 1000, &pngBytes).isNull());
    // Even over the bound, with nothing returned, pngBytes tells the PNG's size, here the same as
    // the default encoding's.
    QCOMPARE(pngBytes, bytes.size());

    // Nothing to write: the prefix alone.
    QCOMPARE(kandril::pngDataUrl(QImage()), kandril::pngDataUrlPrefix());
}

QTEST_MAIN(tst_PageValues)

#include "tst_pagevalues.moc"
