#include "messagecapture.h"
#include "sipmastersession.h"

#include <QTemporaryDir>

using velkaron::test::MasterSession;
using velkaron::test::robotClient;

// How the master ends what it was doing when the console client cannot serve it: another
// client on the port, a client that cannot start or dies.
class TestSIPMasterFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void anotherClientOnThePort();
    void clientThatCannotStart();
    void clientDiesWithoutAWord_data();
    void clientDiesWithoutAWord();
    void publicClientDiesWithoutAWord();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestSIPMasterFailures::initTestCase()
{
    velkaron::test::putStandInsOnPath();
    m_file = velkaron::test::makeSoundFile(m_dir.filePath(QStringLiteral("m.wav")));
}

void TestSIPMasterFailures::anotherClientOnThePort()
{
    MasterSession session(robotClient(R"([["Call 1 with {arg} connected."]])",
        R"(["Could not start udp transport on port 5060, this port is already used."])"));
    velkaron::test::MessageCapture log("sip");
    const QUuid first = session.master->playFileToNumber(m_file, QStringLiteral("100"), 0);
    const QUuid second = session.master->playFileToNumber(m_file, QStringLiteral("200"), 0);
    // Both queued calls end undelivered from a single client run: the port failure is not retried
    // with a new client for the second call, as the one "#start" below shows.
    QVERIFY(session.waitForResults(2));
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{first, false}, {second, false}}));
    QVERIFY(session.standIn.waitFor("quit\r\n"));
    QTest::qWait(1500);
    QCOMPARE(session.standIn.commands(), (QList<QByteArray> {"#start", "quit\r\n"}));
    QCOMPARE(session.results->count(), 2);
    QCOMPARE(log.count(QStringLiteral("ERROR SIP CONFIGURATION: ANOTHER_SIP_ACTIVE")), 1);
}

void TestSIPMasterFailures::clientThatCannotStart()
{
    // An empty folder as the whole PATH means no client executable can be found; the scope guard
    // puts PATH back even when a QVERIFY returns early.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

    MasterSession session(robotClient());
    velkaron::test::MessageCapture log("sip");
    const QUuid first = session.master->playFileToNumber(m_file, QStringLiteral("100"), 2);
    const QUuid second = session.master->playFileToNumber(m_file, QStringLiteral("200"), 2);
    QVERIFY(session.waitForResults(2));
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{first, false}, {second, false}}));

    // No loop of restarts: one attempt for the calls that waited.
    QTest::qWait(2000);
    // One loss for both waiting calls: a second message here would mean the master restarted the
    // client that cannot start.
    QCOMPARE(log.count(QStringLiteral("client lost")), 1);
    QCOMPARE(session.results->count(), 2);

    // The master is back at rest: a public call is tried once, and ends.
    QVERIFY(session.master->callToNumber(QStringLiteral("300")));
    QVERIFY(session.waitForPublic(CallState::Terminating));
    QTest::qWait(1500);
    QCOMPARE(session.publicValues(), QList<int> {CallState::Terminating});
    // The public call made its own attempt, which adds exactly one more loss.
    QCOMPARE(log.count(QStringLiteral("client lost")), 2);
}

void TestSIPMasterFailures::clientDiesWithoutAWord_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QList<QByteArray>>("eachRun");

    // The commands of a run that gets as far as dialling; "<n>" stands for the number and is
    // filled in per call below.
    const QList<QByteArray> dialled {"#start", "soundcard list\r\n", "soundcard use 3\r\n",
        "soundcard use files\r\n", "call <n>\r\n"};
    QTest::newRow("killed during the call") << robotClient(R"([[{"die": true}]])") << dialled;
    // A client that exits at once has recorded only its start, so each of the two calls costs one
    // "#start".
    QTest::newRow("ends at its start")
        << robotClient(R"([[]])", R"([{"exit": 1}])") << QList<QByteArray> {"#start"};
    // The driver itself terminates a client that failed to authenticate.
    QTest::newRow("fails to authenticate") << robotClient(
        R"([[]])", R"(["Registration on <sip:robot@127.0.0.1> failed: Unauthorized"])")
                                           << QList<QByteArray> {"#start"};
}

void TestSIPMasterFailures::clientDiesWithoutAWord()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QList<QByteArray>, eachRun);

    MasterSession session(scenario);
    const QUuid first = session.master->playFileToNumber(m_file, QStringLiteral("100"), 2);
    const QUuid second = session.master->playFileToNumber(m_file, QStringLiteral("200"), 2);
    QVERIFY(session.waitForResults(2));
    QTest::qWait(1500);

    // Each call is ended as not delivered, the next one in a client of its own.
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{first, false}, {second, false}}));
    QList<QByteArray> expected;
    for (const QByteArray &number : {QByteArray("100"), QByteArray("200")}) {
        // The line is taken by value because replace() works in place: "call <n>\r\n" becomes
        // "call 100\r\n" for the first call while eachRun keeps "<n>" for "call 200\r\n".
        for (QByteArray line : eachRun)
            expected.append(line.replace("<n>", number));
    }
    QCOMPARE(session.standIn.commands(), expected);
}

void TestSIPMasterFailures::publicClientDiesWithoutAWord()
{
    // The client connects and then dies, so the public states go from Connected straight to
    // Terminating, with no Ended between.
    MasterSession session(robotClient(R"([["Call 1 with {arg} connected.", {"die": true}]])"));
    QVERIFY(session.master->callToNumber(QStringLiteral("200")));
    QVERIFY(session.waitForPublic(CallState::Terminating));
    QCOMPARE(session.publicValues(), (QList<int> {CallState::Connected, CallState::Terminating}));

    // Back at rest: the next call is not refused as a second public call.
    QTest::qWait(1500);
    QVERIFY(session.master->callToNumber(QStringLiteral("300")));
    QVERIFY(session.standIn.waitFor("call 300\r\n"));
    // The call to 300 got a client of its own: two starts in all.
    QCOMPARE(session.standIn.commands().count("#start"), 2);
}

QTEST_GUILESS_MAIN(TestSIPMasterFailures)
#include "tst_sipmaster_failures.moc"
