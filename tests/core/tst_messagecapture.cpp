/*
 * Checks MessageCapture, the test helper that takes Qt log messages: a capture made without a
 * category records every message, and one made with a category records only that category. A
 * message that no capture records reaches the handler that was installed before the captures. Each
 * slot runs between init, which installs recordPassedOn so the captures find it already in place,
 * and cleanup, which reinstalls the handler that was active before. logEach sends one warning per
 * category, so a test can tell from the recorded texts which capture took which category.
 */
#include "messagecapture.h"

#include <QLoggingCategory>
#include <QtTest>

#include <memory>

using velkaron::test::MessageCapture;

namespace {

Q_LOGGING_CATEGORY(first, "first")
Q_LOGGING_CATEGORY(second, "second")

// What reached the handler installed before the captures.
QStringList passedOn;

void recordPassedOn(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // Each text is prefixed with its category, e.g. "default: both" for the qWarning line, so a
    // test can tell which of the three warnings fell through to this handler.
    passedOn << QStringLiteral("%1: %2").arg(QString::fromUtf8(context.category), text);
}

// Logs one line in each of the three categories.
void logEach(const char *text)
{
    qCWarning(first) << text;
    qCWarning(second) << text;
    qWarning() << text;
}

} // namespace

// The log capture of the tests: captures nest and end in any order, and what none of them
// records reaches the handler installed before them.
class TestMessageCapture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void categoryCaptureInsideAnotherOne();
    void twoCategoryCapturesPassOnToTheHandlerBefore();
    void capturesEndInAnyOrder();

private:
    QtMessageHandler m_testHandler = nullptr;
};

void TestMessageCapture::init()
{
    passedOn.clear();
    // The returned handler is kept for cleanup. Installing this one first makes it the handler
    // that every capture made in the slot finds in place and passes unrecorded messages to.
    m_testHandler = qInstallMessageHandler(&recordPassedOn);
}

void TestMessageCapture::cleanup()
{
    qInstallMessageHandler(m_testHandler);
}

void TestMessageCapture::categoryCaptureInsideAnotherOne()
{
    MessageCapture everything;
    {
        MessageCapture inner("first");
        logEach("inside");
        // While inner lives it takes the "first" warning, so everything records "first" only for
        // the later "after" line. It still records the other two categories both times.
        QCOMPARE(inner.texts(), QStringList({"inside"}));
    }
    logEach("after");
    QCOMPARE(everything.texts("second"), QStringList({"inside", "after"}));
    QCOMPARE(everything.texts("default"), QStringList({"inside", "after"}));
    QCOMPARE(everything.texts("first"), QStringList({"after"}));
    // The catch-all capture records every category, so nothing reaches recordPassedOn.
    QVERIFY(passedOn.isEmpty());
}

void TestMessageCapture::twoCategoryCapturesPassOnToTheHandlerBefore()
{
    {
        MessageCapture outer("first");
        MessageCapture inner("second");
        logEach("both");
        QCOMPARE(outer.texts(), QStringList({"both"}));
        QCOMPARE(inner.texts(), QStringList({"both"}));
        // Each capture takes only its own category. The uncategorized warning is recorded by
        // neither and goes to the earlier handler.
        QCOMPARE(passedOn, QStringList({"default: both"}));
    }
    logEach("none");
    QCOMPARE(
        passedOn, QStringList({"default: both", "first: none", "second: none", "default: none"}));
}

void TestMessageCapture::capturesEndInAnyOrder()
{
    auto outer = std::make_unique<MessageCapture>("first");
    MessageCapture inner("second");
    // The older capture ends while the newer one is still alive. Its category must then go to the
    // earlier handler rather than be lost or sent to the ended capture.
    outer.reset();
    logEach("outer gone");
    QCOMPARE(inner.texts(), QStringList({"outer gone"}));
    QCOMPARE(passedOn, QStringList({"first: outer gone", "default: outer gone"}));

    {
        MessageCapture newest;
        logEach("newest");
        // The newest capture takes all three warnings, including "second", ahead of inner. Once it
        // ends, inner receives "second" again.
        QCOMPARE(newest.texts().size(), 3);
    }
    logEach("newest gone");
    QCOMPARE(inner.texts(), QStringList({"outer gone", "newest gone"}));
}

QTEST_GUILESS_MAIN(TestMessageCapture)

#include "tst_messagecapture.moc"
