#include "messagecapture.h"
#include "sipmastersession.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

using velkaron::test::MasterSession;
using velkaron::test::robotClient;

namespace {

// Short enough to keep the tests quick, long enough for a stand-in to start on a busy machine
// where a test relies on it being in time.
constexpr int registrationMs = 1000;
constexpr int roomyMs = 3000;
constexpr int quitGraceMs = 700;

// A client that starts but never registers: no registrar, or one that never answers.
const QByteArray unregistered
    = robotClient(R"([[]])", R"(["Registration on <sip:robot@127.0.0.1>..."])");
// The same client, hung: it does not even quit.
const QByteArray unregisteredDeaf
    = robotClient(R"([[]])", R"(["Registration on <sip:robot@127.0.0.1>..."])",
        R"(["0: ALSA: default device", "3: PulseAudio: Loopback"])", R"({"match": "quit"})");

void addCallKinds()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("hidden call") << true;
    QTest::newRow("public call") << false;
}

// Waits for the condition without serving this thread's events: the master's timers, which
// belong to this thread, cannot fire meanwhile. A gate for what the client does in its own
// time, however slowly a busy machine runs it.
bool waitHoldingTimers(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

// What the master gives up on when it waits too long: a client that does not register, a
// speech tool that does not finish. Each attempt ends as if its client had been lost.
class TestSIPMasterDeadlines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clientThatNeverRegisters_data();
    void clientThatNeverRegisters();
    void clientDeafToQuitIsKilled_data();
    void clientDeafToQuitIsKilled();
    void registeredCallOutlastsTheDeadline_data();
    void registeredCallOutlastsTheDeadline();
    void renderingDeadline_data();
    void renderingDeadline();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestSIPMasterDeadlines::initTestCase()
{
    velkaron::test::putStandInsOnPath();
    m_file = velkaron::test::makeSoundFile(m_dir.filePath(QStringLiteral("m.wav")));
}

void TestSIPMasterDeadlines::clientThatNeverRegisters_data()
{
    addCallKinds();
}

void TestSIPMasterDeadlines::clientThatNeverRegisters()
{
    QFETCH(bool, hidden);

    MasterSession session(unregistered, SIPMasterPrivate::Deadlines {registrationMs, roomyMs});
    velkaron::test::MessageCapture log("sip");
    QElapsedTimer clock;
    clock.start();
    const QList<QByteArray> attempt {"#start", "quit\r\n"};
    if (hidden) {
        const QUuid first = session.master->playFileToNumber(m_file, QStringLiteral("100"), 2);
        const QUuid second = session.master->playFileToNumber(m_file, QStringLiteral("200"), 2);
        QVERIFY(session.waitForResults(1));
        QVERIFY2(clock.elapsed() >= registrationMs, qPrintable(QString::number(clock.elapsed())));
        // The next call gets a client of its own, and a deadline of its own.
        QVERIFY(session.waitForResults(2));
        QVERIFY2(
            clock.elapsed() >= 2 * registrationMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(
            session.resultList(), (QList<QPair<QUuid, bool>> {{first, false}, {second, false}}));
        QTest::qWait(1500);
        QCOMPARE(session.standIn.commands(), attempt + attempt);
        QCOMPARE(session.results->count(), 2);
    } else {
        QVERIFY(session.master->callToNumber(QStringLiteral("200")));
        QVERIFY(session.waitForPublic(CallState::Terminating));
        QVERIFY2(clock.elapsed() >= registrationMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(session.publicValues(), QList<int> {CallState::Terminating});
        QTest::qWait(1500);
        QCOMPARE(session.standIn.commands(), attempt);

        // Back at rest: the next call is not refused as a second public call.
        QVERIFY(session.master->callToNumber(QStringLiteral("300")));
        QVERIFY(session.waitForPublic(CallState::Terminating, 2));
        QCOMPARE(session.standIn.commands(), attempt + attempt);
    }
    QCOMPARE(log.count(QStringLiteral("client did not register")), 2);
}

void TestSIPMasterDeadlines::clientDeafToQuitIsKilled_data()
{
    addCallKinds();
}

// The quit at the registration deadline goes unheard: the client is killed after the grace
// time, reaped before the attempt ends as if it had been lost, and the next call gets a client
// of its own.
void TestSIPMasterDeadlines::clientDeafToQuitIsKilled()
{
    QFETCH(bool, hidden);

    MasterSession session(
        unregisteredDeaf, SIPMasterPrivate::Deadlines {registrationMs, roomyMs, quitGraceMs});
    velkaron::test::MessageCapture log("sip");
    QElapsedTimer clock;
    clock.start();
    QUuid id;
    if (hidden)
        id = session.master->playFileToNumber(m_file, QStringLiteral("100"), 2);
    else
        QVERIFY(session.master->callToNumber(QStringLiteral("200")));
    // The deadline is held until the client has started, and the grace, once the deadline has
    // sent the quit, until the client has read it: a client slow to start is otherwise killed
    // before it has recorded anything.
    QVERIFY(
        waitHoldingTimers([&session] { return session.standIn.commands().contains("#start"); }));
    QVERIFY(QTest::qWaitFor(
        [&log] { return log.count(QStringLiteral("client did not register")) == 1; }));
    QVERIFY(
        waitHoldingTimers([&session] { return session.standIn.commands().contains("quit\r\n"); }));
    if (hidden) {
        QVERIFY(session.waitForResults(1, 20000));
        QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, false}}));
    } else {
        QVERIFY(session.waitForPublic(CallState::Terminating, 1, 20000));
        QCOMPARE(session.publicValues(), QList<int> {CallState::Terminating});
    }
    QVERIFY2(clock.elapsed() >= registrationMs + quitGraceMs,
        qPrintable(QString::number(clock.elapsed())));
    // The master tells the attempt's end only once the killed client is reaped: no child of
    // this process is left, running or a zombie.
    QVERIFY(!velkaron::test::hasChildProcess());
    QCOMPARE(session.standIn.commands(), (QList<QByteArray> {"#start", "quit\r\n"}));
    QCOMPARE(log.count(QStringLiteral("client did not quit")), 1);

    // At rest again.
    QTest::qWait(1500);
    if (hidden)
        session.master->playFileToNumber(m_file, QStringLiteral("100"), 2);
    else
        QVERIFY(session.master->callToNumber(QStringLiteral("300")));
    QVERIFY(
        waitHoldingTimers([&session] { return session.standIn.commands().count("#start") == 2; }));
}

void TestSIPMasterDeadlines::registeredCallOutlastsTheDeadline_data()
{
    addCallKinds();
}

void TestSIPMasterDeadlines::registeredCallOutlastsTheDeadline()
{
    QFETCH(bool, hidden);

    // Once the client has registered, the far end rings for longer than the deadline: the
    // deadline is for the registration only.
    const QByteArray longRinging = robotClient(R"([["Call 1 to {arg} in progress.",
        {"sleep": 3500}, "Call 1 with {arg} connected."]])");
    MasterSession session(longRinging, SIPMasterPrivate::Deadlines {roomyMs, roomyMs});
    if (hidden) {
        const QUuid id = session.master->playFileToNumber(m_file, QStringLiteral("100"), 0);
        QVERIFY(session.waitForResults(1));
        QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, true}}));
        QCOMPARE(session.standIn.commands(), velkaron::test::hiddenRun("100", m_file));
    } else {
        QVERIFY(session.master->callToNumber(QStringLiteral("200")));
        QVERIFY(session.waitForPublic(CallState::Connected));
        QTest::qWait(1000);
        QCOMPARE(session.publicValues(), QList<int> {CallState::Connected});
        session.master->stopCall();
        QVERIFY(session.waitForPublic(CallState::Terminating));
        QCOMPARE(session.publicValues(),
            (QList<int> {CallState::Connected, CallState::Ended, CallState::Terminating}));
        QCOMPARE(session.standIn.commands(), velkaron::test::publicRun("200"));
    }
}

void TestSIPMasterDeadlines::renderingDeadline_data()
{
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("writesAsItGoes");
    // The deadline leaves a busy machine time to start the speech tool, and the hang outlasts
    // it by far: the call must end by the deadline, not by the tool's own end.
    QTest::newRow("speech tool hangs") << 2500 << 9000 << false << false;
    QTest::newRow("speech tool hangs half way") << 2500 << 9000 << false << true;
    QTest::newRow("speech tool slow but in time") << roomyMs << 300 << true << true;
}

void TestSIPMasterDeadlines::renderingDeadline()
{
    QFETCH(int, deadlineMs);
    QFETCH(int, delayMs);
    QFETCH(bool, delivered);
    QFETCH(bool, writesAsItGoes);

    QTemporaryDir dir;
    const QString wineRecord = dir.filePath(QStringLiteral("wine"));
    qputenv("VELKARON_WINE_RECORD", QFile::encodeName(wineRecord));
    qputenv("VELKARON_WINE_DELAY_MS", QByteArray::number(delayMs));
    qputenv("VELKARON_WINE_PARTIAL", writesAsItGoes ? "1" : "0");
    auto restore = qScopeGuard([] {
        qunsetenv("VELKARON_WINE_RECORD");
        qunsetenv("VELKARON_WINE_DELAY_MS");
        qunsetenv("VELKARON_WINE_PARTIAL");
    });

    MasterSession session(robotClient(), SIPMasterPrivate::Deadlines {roomyMs, deadlineMs});
    velkaron::test::MessageCapture log("sip");
    QElapsedTimer clock;
    clock.start();
    const QUuid id
        = session.master->playTextToNumber(QStringLiteral("Hello"), QStringLiteral("100"), 0);
    QVERIFY(!id.isNull());
    QVERIFY(session.waitForResults(1));
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, delivered}}));
    if (delivered)
        return;

    QVERIFY2(clock.elapsed() >= deadlineMs && clock.elapsed() < delayMs,
        qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(log.count(QStringLiteral("ERROR CREATING FILE")), 1);
    // The speech tool was stopped: it writes no file once its time is over, nothing more is
    // reported and nobody is called.
    const QString file = velkaron::test::renderedFile(wineRecord);
    QVERIFY(!file.isEmpty());
    // Nothing of a message half written stays in the folder.
    QVERIFY(!QFileInfo::exists(file));
    QTest::qWait(qMax(0, delayMs + 500 - int(clock.elapsed())));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(session.results->count(), 1);
    QVERIFY(session.standIn.commands().isEmpty());
}

QTEST_GUILESS_MAIN(TestSIPMasterDeadlines)
#include "tst_sipmaster_deadlines.moc"
