#include "sipmastersession.h"

#include <QTemporaryDir>

using velkaron::test::hiddenRun;
using velkaron::test::MasterSession;
using velkaron::test::publicRun;
using velkaron::test::robotClient;

// A public call asked for while a hidden call is under way: the hidden call gives way and
// resumes after the public call, against the scripted console client.
class TestSIPMasterPreemption : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void publicCallBeforeHiddenCall_data();
    void publicCallBeforeHiddenCall();

private:
    QTemporaryDir m_dir;
};

void TestSIPMasterPreemption::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

void TestSIPMasterPreemption::publicCallBeforeHiddenCall_data()
{
    QTest::addColumn<bool>("dialled");
    QTest::addColumn<QByteArray>("hiddenCalls");
    QTest::addColumn<QList<QByteArray>>("hiddenBefore");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QList<QByteArray>>("hiddenAfter");

    const QString file = m_dir.filePath(QStringLiteral("m.wav"));
    const QByteArray slowAnswer
        = R"(["Call 1 to {arg} in progress.", {"sleep": 500}, "Call 1 with {arg} connected."])";
    const QList<QByteArray> preempted {"#start", "soundcard list\r\n", "soundcard use 3\r\n",
        "soundcard use files\r\n", "call 100\r\n", "terminate\r\n", "quit\r\n"};

    // The hidden call gives way at once and resumes after the public call.
    QTest::newRow("while the hidden call is dialled")
        << true << "[" + slowAnswer + "]" << preempted << true << hiddenRun("100", file);
    // The client being started for the hidden call takes the public call first.
    QTest::newRow("while the hidden client starts")
        << false << "[" + slowAnswer + "]" << QList<QByteArray> {} << true
        << hiddenRun("100", file);
    // The end of the call that gave way does not count as delivered.
    QTest::newRow("resumed call fails")
        << true << "[" + slowAnswer + R"(, ["Call 1 with {arg} error."]])" << preempted << false
        << QList<QByteArray> {"#start", "soundcard list\r\n", "soundcard use 3\r\n",
               "soundcard use files\r\n", "call 100\r\n", "quit\r\n"};
}

void TestSIPMasterPreemption::publicCallBeforeHiddenCall()
{
    QFETCH(bool, dialled);
    QFETCH(QByteArray, hiddenCalls);
    QFETCH(QList<QByteArray>, hiddenBefore);
    QFETCH(bool, delivered);
    QFETCH(QList<QByteArray>, hiddenAfter);

    const QString file = velkaron::test::makeSoundFile(m_dir.filePath(QStringLiteral("m.wav")));
    MasterSession session(robotClient(R"([["Call 1 with {arg} connected."]])",
        R"(["Registration on <sip:robot@127.0.0.1> successful."])",
        R"(["0: ALSA: default device", "3: PulseAudio: Loopback"])",
        R"({"match": "call 100", "replies": )" + hiddenCalls + "}"));
    const QUuid id = session.master->playFileToNumber(file, QStringLiteral("100"), 0);
    if (dialled)
        QVERIFY(session.standIn.waitFor("call 100\r\n"));
    QVERIFY(session.master->callToNumber(QStringLiteral("200")));
    QVERIFY(session.waitForPublic(CallState::Connected));
    session.master->stopCall();
    QVERIFY(session.waitForResults(1));
    QTest::qWait(1500);

    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, delivered}}));
    QCOMPARE(session.publicValues(),
        (QList<int> {CallState::Connected, CallState::Ended, CallState::Terminating}));
    QCOMPARE(session.standIn.commands(), hiddenBefore + publicRun("200") + hiddenAfter);
}

QTEST_GUILESS_MAIN(TestSIPMasterPreemption)
#include "tst_sipmaster_preemption.moc"
