#include "escapedforlog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString character(uint code)
{
    return QString::fromUcs4(&code, 1);
}

// True when a log reader sees every character of the text as it is, on one line.
bool plainLine(const QString &text)
{
    const QVector<uint> codes = text.toUcs4();
    return std::all_of(codes.cbegin(), codes.cend(), [](uint code) {
        const QChar::Category category = QChar::category(code);
        return QChar::isPrint(code) && category != QChar::Separator_Line
            && category != QChar::Separator_Paragraph;
    });
}

} // namespace

/*
 * Outside text made fit for a log line: raw, and inside an escaped form (JSON, the debug
 * stream's quoted strings) that must stay what it is.
 */
class tst_EscapedForLog : public QObject
{
    Q_OBJECT

private slots:
    void outsideText_data();
    void outsideText();
    void escapedForms_data();
    void escapedForms();
    void escapedFormsAreCutBetweenEscapes_data();
    void escapedFormsAreCutBetweenEscapes();
    void everyMessageStaysOnItsLine();
    void debugFormsOfLargeValuesAreBounded_data();
    void debugFormsOfLargeValuesAreBounded();
};

void tst_EscapedForLog::outsideText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");

    QTest::newRow("printable") << QStringLiteral("Ёлка \"1\" 😀") << QStringLiteral("Ёлка \"1\" 😀");
    QTest::newRow("backslash") << "a\\nb"
                               << "a\\\\nb";
    QTest::newRow("line feed") << "a\nb"
                               << "a\\nb";
    QTest::newRow("carriage return") << "a\r\nb"
                                     << "a\\r\\nb";
    QTest::newRow("tab") << "a\tb"
                         << "a\\tb";
    QTest::newRow("vertical tab") << "a\vb"
                                  << "a\\u000bb";
    QTest::newRow("form feed") << "a\fb"
                               << "a\\u000cb";
    QTest::newRow("record separator") << "a" + character(0x1e) + "b"
                                      << "a\\u001eb";
    QTest::newRow("delete") << "a" + character(0x7f) + "b"
                            << "a\\u007fb";
    QTest::newRow("next line") << "a" + character(0x85) + "b"
                               << "a\\u0085b";
    QTest::newRow("line separator") << "a" + character(0x2028) + "b"
                                    << "a\\u2028b";
    QTest::newRow("paragraph separator") << "a" + character(0x2029) + "b"
                                         << "a\\u2029b";
    QTest::newRow("right-to-left override") << "a" + character(0x202e) + "b"
                                            << "a\\u202eb";
    QTest::newRow("zero width space") << "a" + character(0x200b) + "b"
                                      << "a\\u200bb";
    QTest::newRow("lone surrogate") << "a" + QString(QChar(0xd800)) + "b"
                                    << "a\\ud800b";
    QTest::newRow("a lone low surrogate before another")
        << "a" + QString(QChar(0xdc00)) + QChar(0xdc00) + "b"
        << "a\\udc00\\udc00b";
    QTest::newRow("format beyond U+FFFF") << "a" + character(0xe0001) + "b"
                                          << "a\\U000e0001b";
}

void tst_EscapedForLog::outsideText()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(velkaron::escapedForLog(text), logged);
}

void tst_EscapedForLog::escapedForms_data()
{
    QTest::addColumn<QString>("hidden");

    QTest::newRow("none") << QString();
    for (const uint code : {0x0au, 0x0du, 0x0bu, 0x0cu, 0x1cu, 0x1du, 0x1eu, 0x85u, 0x2028u,
             0x2029u, 0x202eu, 0xfeffu, 0xe0001u})
        QTest::addRow("U+%04X", code) << character(code);
}

// A JSON dump stays the same JSON and the debug stream's form keeps its own escapes, both on
// one line whatever the text holds.
void tst_EscapedForLog::escapedForms()
{
    QFETCH(QString, hidden);
    const QString text = QStringLiteral("say \"hi\" \\ Ёлка") + hidden + QStringLiteral("😀 end");

    const QJsonObject object {{"text", text}, {"more", QJsonObject {{"list", text}}}};
    const QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    const QString logged = velkaron::escapedFormForLog(json);
    QVERIFY2(plainLine(logged), qPrintable(logged));
    QJsonParseError error;
    QCOMPARE(QJsonDocument::fromJson(logged.toUtf8(), &error).object(), object);
    QCOMPARE(error.error, QJsonParseError::NoError);
    if (hidden.isEmpty())
        QCOMPARE(logged, json);

    QString quoted;
    QDebug(&quoted).nospace() << text;
    const QString form = velkaron::debugFormForLog(text);
    QVERIFY2(plainLine(form), qPrintable(form));
    QVERIFY(form.startsWith(QStringLiteral("\"say \\\"hi\\\" \\\\ Ёлка")));
    QVERIFY(form.endsWith(QStringLiteral("😀 end\"")));
    if (plainLine(quoted))
        QCOMPARE(form, quoted);
}

void tst_EscapedForLog::escapedFormsAreCutBetweenEscapes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QString>("written");
    // Units of the form written.
    QTest::addColumn<int>("taken");

    QTest::newRow("a JSON escape that fits") << "ab\\u000a" << 8 << "ab\\u000a" << 8;
    QTest::newRow("a JSON escape that does not") << "ab\\u000a" << 7 << "ab" << 2;
    QTest::newRow("a short escape") << "a\\\"b" << 2 << "a" << 1;
    QTest::newRow("the debug stream's escape beyond U+FFFF") << "a\\U000e0001b" << 10 << "a" << 1;
    QTest::newRow("an escape of its own") << "a" + character(0x2028) + "b" << 6 << "a" << 1;
    QTest::newRow("a surrogate pair") << QStringLiteral("a\U0001F600") << 2 << "a" << 1;
    // Not an escape of the form: the line feed after it is escaped on its own.
    QTest::newRow("a backslash before a line feed") << "a\\\nb" << 8 << "a\\\\u000a" << 3;
}

// A form cut to a size keeps its escapes and pairs whole, whichever made them.
void tst_EscapedForLog::escapedFormsAreCutBetweenEscapes()
{
    QFETCH(QString, form);
    QFETCH(int, maxSize);
    QFETCH(QString, written);
    QFETCH(int, taken);
    int formTaken = -1;
    QCOMPARE(velkaron::escapedFormForLog(form, maxSize, &formTaken), written);
    QCOMPARE(formTaken, taken);
}

// The logger's form of any message, with every character in turn: no character
// that ends a line is left, what the other forms made stays the same, and a character that
// needs no escape is kept as it is.
void tst_EscapedForLog::everyMessageStaysOnItsLine()
{
    const QRegularExpression lineEnd(
        QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}\\x{2028}\\x{2029}]"));
    for (uint code = 0; code <= 0x10ffff; code += code < 0x10000 ? 1 : 0x101) {
        const QString text = QStringLiteral("a\\") + character(code) + QStringLiteral("b");
        const QString logged = velkaron::escapedMessageForLog(text);
        QVERIFY2(!logged.contains(lineEnd), qPrintable(QString::number(code, 16)));
        if (!text.contains(lineEnd))
            QCOMPARE(logged, text);
        const QString escaped = velkaron::escapedForLog(text);
        QCOMPARE(velkaron::escapedMessageForLog(escaped), escaped);
        const QString form = velkaron::escapedFormForLog(text);
        QCOMPARE(velkaron::escapedMessageForLog(form), form);
    }
}

void tst_EscapedForLog::debugFormsOfLargeValuesAreBounded_data()
{
    QTest::addColumn<QVariant>("value");
    // Texts of the form: its start, where it cut, what it counted, its end.
    QTest::addColumn<QStringList>("parts");

    const QString x1000(1000, 'x');
    QTest::newRow("a text") << QVariant(QString(
        5000, 'x')) << QStringList {"QVariant(QString, \"" + x1000 + "... (5000 characters)\")"};
    QTest::newRow("a text of exactly the bound, whole")
        << QVariant(x1000) << QStringList {"QVariant(QString, \"" + x1000 + "\")"};
    QTest::newRow("a text one past the bound")
        << QVariant(x1000 + 'y') << QStringList {"\"" + x1000 + "... (1001 characters)\""};
    QTest::newRow("bytes of exactly the bound, whole")
        << QVariant(QByteArray(1000, 'b'))
        << QStringList {"QVariant(QByteArray, \"" + QString(1000, 'b') + "\")"};
    QStringList records;
    for (int i = 0; i < 100000; ++i)
        records << QStringLiteral("ab");
    QTest::newRow("a list of texts") << QVariant(records)
                                     << QStringList {"QVariant(QStringList, (\"ab\", \"ab\", ",
                                            "\"ab\", \"... (100000 entries)\"))"};
    // Each entry counts, whatever its length.
    QTest::newRow("a list of empty texts")
        << QVariant(QStringList(QVector<QString>(100000).toList()))
        << QStringList {"QVariant(QStringList, (\"\", \"\", ", "\"\", \"... (100000 entries)\"))"};
    QTest::newRow("a map inside a list")
        << QVariant(QVariantList {1, QVariantMap {{"text", QString(5000, 'x')}, {"n", true}}})
        << QStringList {"QVariant(QVariantList, (QVariant(int, 1), QVariant(QVariantMap, "
                        "QMap((\"n\", QVariant(bool, true))(\"text\", QVariant(QString, \""
               + x1000 + "... (5000 characters)\"))))))"};
    QTest::newRow("a JSON object")
        << QVariant(QJsonObject {{"text", QString(5000, 'x')}, {"n", 1}})
        << QStringList {"QJsonObject({\"n\":1,\"text\":\"" + x1000 + "... (5000 characters)\"})"};
    // A number counts by its characters, as a text does.
    const double longNumber = -1.2345678901234567e+300;
    QTest::newRow("a JSON list of long numbers")
        << QVariant(QJsonArray::fromVariantList(QVector<QVariant>(8000, longNumber).toList()))
        << QStringList {"QJsonArray([-1.2345678901234567e+300,", ",\"... (8000 entries)\"])"};
    QTest::newRow("a list of long numbers")
        << QVariant(QVector<QVariant>(8000, longNumber).toList())
        << QStringList {"QVariant(QVariantList, (QVariant(double, -1.23457e+300), ",
               "QVariant(QString, \"... (8000 entries)\")))"};
    // A whole number counts by its digits and its sign: a list of -1 keeps as many entries as
    // one of 10, 2667 of three each (with the comma) in the 8000 of the bound.
    const auto kept = [](const QString &number) {
        QString list;
        for (int n = 0; n < 2667; ++n)
            list += number + ',';
        return "QJsonArray([" + list + "\"... (100000 entries)\"])";
    };
    QTest::newRow("a JSON list of whole numbers")
        << QVariant(QJsonArray::fromVariantList(QVector<QVariant>(100000, 10).toList()))
        << QStringList {kept("10")};
    QTest::newRow("a JSON list of negative whole numbers")
        << QVariant(QJsonArray::fromVariantList(QVector<QVariant>(100000, -1).toList()))
        << QStringList {kept("-1")};
    // "й" is two bytes in UTF-8: the cut goes before the one whose second byte it would take.
    QTest::newRow("bytes") << QVariant(
        QByteArray(999, 'b') + QString("йй").toUtf8() + QByteArray(4000, 'b'))
                           << QStringList {"QVariant(QByteArray, \"" + QString(999, 'b')
                                  + "... (5003 bytes)\")"};
}

// The debug form of a value from outside, a page's log text among them, is that of a bounded
// copy of it: a line's cost does not grow with the value; the form reads as the value's.
void tst_EscapedForLog::debugFormsOfLargeValuesAreBounded()
{
    QFETCH(QVariant, value);
    QFETCH(QStringList, parts);
    const QString form = velkaron::debugFormForLog(value);
    QVERIFY2(form.size() < 64 * 1024, qPrintable(QString::number(form.size())));
    for (const QString &part : parts)
        QVERIFY2(form.contains(part), qPrintable(form.left(200) + " ... " + form.right(200)));
    if (value.userType() == QMetaType::QString)
        QCOMPARE(velkaron::debugFormForLog(value.toString()), form.mid(18, form.size() - 19));
}

QTEST_GUILESS_MAIN(tst_EscapedForLog)

#include "tst_escapedforlog.moc"
