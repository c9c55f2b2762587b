/*
 * Drives the master through public calls against a scripted console client and checks the public
 * call states, the tones and the exact commands the client receives. Each test builds a
 * MasterSession around a client script, issues calls, waits on the recorded signals and then
 * compares the recorded lists. The second test asks for a hidden call while a public call is
 * dialling, and checks that the hidden call is held until the public call has ended.
 */
#include "messagecapture.h"
#include "sipmastersession.h"

#include <QTemporaryDir>

using velkaron::test::hiddenRun;
using velkaron::test::MasterSession;
using velkaron::test::publicRun;
using velkaron::test::robotClient;

// Public calls through the master against the scripted console client, alone and with hidden
// calls waiting.
class TestSIPMasterPublic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void publicCall();
    void hiddenMessageNeverIntoPublicCall();

private:
    QTemporaryDir m_dir;
};

void TestSIPMasterPublic::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

void TestSIPMasterPublic::publicCall()
{
    MasterSession session(robotClient(
        R"([["Call 1 to {arg} in progress.", "Call 1 with {arg} early media.", "User is busy.",)"
        R"( "Call 1 with {arg} connected.", "Receiving tone 7 from {arg}", "Receiving tone 3 from {arg}"]])"));
    QVERIFY(session.master->callToNumber(QStringLiteral("200")));
    QVERIFY(session.waitForPublic(CallState::Connected));
    // One public call at a time.
    QCOMPARE(session.master->callToNumber(QStringLiteral("300")), false);
    // Tones come in on their own signal, not as states, so the test waits for both scripted tones
    // before stopping the call.
    QVERIFY(QTest::qWaitFor([&] { return session.tones->count() >= 2; }, 10000));

    session.master->stopCall();
    QVERIFY(session.waitForPublic(CallState::Terminating));
    // Every event while the call is current, also those that change nothing.
    QCOMPARE(session.publicValues(),
        (QList<int> {CallState::EarlyMedia, CallState::UserBusy, CallState::Connected,
            CallState::Ended, CallState::Terminating}));
    QCOMPARE(session.tones->at(0).at(0).toInt(), 7);
    QCOMPARE(session.tones->at(1).at(0).toInt(), 3);
    QCOMPARE(session.standIn.commands(), publicRun("200"));

    // Back at rest: stopping writes nothing, and the next call starts a new client.
    QTest::qWait(1500);
    // The first client has had time to quit, so this stop finds no client and adds nothing to the
    // command list.
    session.master->stopCall();
    QVERIFY(session.master->callToNumber(QStringLiteral("300")));
    QVERIFY(session.waitForPublic(CallState::Connected, 2));
    // The first client's run takes six commands, so the second client's start, card list, card
    // choice and call begin at index 6.
    QCOMPARE(session.standIn.commands().mid(6, 4),
        (QList<QByteArray> {
            "#start", "soundcard list\r\n", "soundcard use 0\r\n", "call 300\r\n"}));
    QCOMPARE(session.results->count(), 0);
}

void TestSIPMasterPublic::hiddenMessageNeverIntoPublicCall()
{
    const QString file = velkaron::test::makeSoundFile(m_dir.filePath(QStringLiteral("m.wav")));
    MasterSession session(robotClient(
        R"([["Call 1 to {arg} in progress.", {"sleep": 500}, "Call 1 with {arg} connected."]])"));
    velkaron::test::MessageCapture log("sip");
    QVERIFY(session.master->callToNumber(QStringLiteral("200")));
    QVERIFY(session.standIn.waitFor("call 200\r\n"));
    const QUuid id = session.master->playFileToNumber(file, QStringLiteral("100"), 0);
    // The hidden request is not started at once while the public call is dialling, and the refusal
    // is logged exactly once under the "sip" category.
    QCOMPARE(log.count(QStringLiteral("NO IMMIDIATLY HIDDEN CALL")), 1);

    QVERIFY(session.waitForPublic(CallState::Connected));
    QTest::qWait(1500);
    session.master->stopCall();
    QVERIFY(session.waitForResults(1));
    QTest::qWait(1500);

    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, true}}));
    // All of the hidden call's commands follow the whole public run, so its sound file never plays
    // into the public call.
    QCOMPARE(session.standIn.commands(), publicRun("200") + hiddenRun("100", file));
}

QTEST_GUILESS_MAIN(TestSIPMasterPublic)
#include "tst_sipmaster_public.moc"
