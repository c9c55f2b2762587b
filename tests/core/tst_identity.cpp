/*
 * Unit tests for small value types: how ID compares, when it is null and how it prints to QDebug,
 * plus copy behaviour of ID, Led, FaceRect and FaceTrainStatus. Each *_data function adds rows
 * that the test of the same name reads back with QFETCH. The two fixed uuids U and V serve as
 * distinct keys throughout.
 */
#include "facerect.h"
#include "facetrainstatus.h"
#include "id.h"
#include "led.h"

#include <QtTest>

class TestIdentity : public QObject
{
    Q_OBJECT

private slots:
    void idEquality_data();
    void idEquality();
    void idIsNull_data();
    void idIsNull();
    void idDebugTextUnquotesTheRestOfTheStatement();
    void copiesAreIndependent();
    void faceRectDefaults();
    void faceTrainStatusLoad();
};

// U and V need only differ from each other and from the null uuid; the debug-text test also
// expects U's braced form in its output.
static const QUuid U = QUuid::fromString(QStringLiteral("{6f1b2f36-1d5e-4c1a-9d5c-0a3f2e6b7c81}"));
static const QUuid V = QUuid::fromString(QStringLiteral("{0b7a9e52-3e44-4f0e-8a21-7c9d1e2f3a4b}"));

void TestIdentity::idEquality_data()
{
    QTest::addColumn<ID>("left");
    QTest::addColumn<ID>("right");
    QTest::addColumn<bool>("equal");

    // The right operand decides: its null uuid means "compare numbers".
    QTest::newRow("uuid left, number right") << ID(5, U) << ID(5) << true;
    // The comparison is not symmetric. With U on the right, uuids are compared, so the left's null
    // uuid fails even though both numbers are 5.
    QTest::newRow("number left, uuid right") << ID(5) << ID(5, U) << false;
    // Once the right side carries a uuid, the numbers play no part, so 5 and 7 still count as
    // equal.
    QTest::newRow("same uuid, other numbers") << ID(5, U) << ID(7, U) << true;
    QTest::newRow("other uuids, same number") << ID(5, U) << ID(5, V) << false;
    QTest::newRow("numbers differ") << ID(5) << ID(7) << false;
    QTest::newRow("both empty") << ID() << ID() << true;
    // With a null uuid on the right, 0 == 0 decides, and the U on the left is never looked at.
    QTest::newRow("uuid left ignored") << ID(0, U) << ID() << true;
}

void TestIdentity::idEquality()
{
    QFETCH(ID, left);
    QFETCH(ID, right);
    QFETCH(bool, equal);
    // Checking both operators keeps != the exact negation of == on every row.
    QCOMPARE(left == right, equal);
    QCOMPARE(left != right, !equal);
}

void TestIdentity::idIsNull_data()
{
    QTest::addColumn<ID>("id");
    QTest::addColumn<bool>("isNull");
    QTest::newRow("default") << ID() << true;
    // isNull needs both parts empty, a zero number and a null uuid; the two rows below show either
    // part alone is enough to make it non-null.
    QTest::newRow("zero, null uuid") << ID(0, QUuid()) << true;
    QTest::newRow("number only") << ID(5) << false;
    QTest::newRow("uuid only") << ID(0, U) << false;
}

void TestIdentity::idIsNull()
{
    QFETCH(ID, id);
    QFETCH(bool, isNull);
    QCOMPARE(id.isNull(), isNull);
}

void TestIdentity::idDebugTextUnquotesTheRestOfTheStatement()
{
    QString text;
    // "before" comes out quoted but "after" does not, so streaming an ID leaves the QDebug stream
    // unquoted for the rest of the statement.
    QDebug(&text) << QStringLiteral("before") << ID(5, U) << QStringLiteral("after");
    // trimmed() drops the trailing space QDebug adds after the last item.
    QCOMPARE(text.trimmed(), QStringLiteral("\"before\" 5 {6f1b2f36-1d5e-4c1a-9d5c-0a3f2e6b7c81} after"));
}

void TestIdentity::copiesAreIndependent()
{
    ID id(5, U);
    ID copy(id);
    id.setId(9);
    id.setUuid(V);
    QCOMPARE(copy.id(), 5u);
    QCOMPARE(copy.uuid(), U);
    // Assignment must pick up the source's later values as well, not only construction.
    copy = id;
    QCOMPARE(copy.id(), 9u);

    Led led;
    // The load arguments run location, type, time, count, r, g, b, which is the order the getters
    // below read them back in.
    led.load(Led::Location(2), Led::Type(3), 1.5, 255, 255, 0, 0);
    QCOMPARE(int(led.location()), 2);
    QCOMPARE(int(led.type()), 3);
    QCOMPARE(led.time(), 1.5);
    QCOMPARE(int(led.count()), 255);
    QCOMPARE(int(led.r()), 255);
    QCOMPARE(int(led.g()), 0);
    QCOMPARE(int(led.b()), 0);

    // Changing the source after copying shows the copy keeps its own colour and count.
    Led ledCopy = led;
    led.setRed(1);
    led.setCount(7);
    QCOMPARE(int(ledCopy.r()), 255);
    QCOMPARE(int(ledCopy.count()), 255);
}

void TestIdentity::faceRectDefaults()
{
    FaceRect rect;
    // A fresh FaceRect marks "no track" with -1 and starts with an all-zero rectangle.
    QCOMPARE(rect.idTrack(), qint64(-1));
    QVERIFY(rect.rect().isNull());
    QCOMPARE(rect.rect(), QRectF(0, 0, 0, 0));

    rect.setIdTrack(42);
    rect.setRect(QRectF(0.25, 0.5, 0.1, 0.2));
    QString text;
    QDebug(&text) << rect;
    // Only the start and the rect part of the debug text are pinned, and the whole text is the
    // failure message.
    QVERIFY2(text.startsWith(QStringLiteral("track: 42")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("rect QRectF(0.25,0.5 0.1x0.2)")), qPrintable(text));
}

void TestIdentity::faceTrainStatusLoad()
{
    FaceTrainStatus status;
    QCOMPARE(int(status.step()), 0);
    QCOMPARE(status.cur(), 0);
    QCOMPARE(status.max(), 0);
    status.load(FaceTrainStep(4), 3, 10);
    // The source is reloaded after copying, so the copy must still hold step 4, cur 3 and max 10.
    const FaceTrainStatus copy = status;
    status.load(FaceTrainStep(1), 0, 0);
    QCOMPARE(int(copy.step()), 4);
    QCOMPARE(copy.cur(), 3);
    QCOMPARE(copy.max(), 10);
}

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
