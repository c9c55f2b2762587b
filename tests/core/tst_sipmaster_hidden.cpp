#include "messagecapture.h"
#include "sipmastersession.h"

#include <QTemporaryDir>

using velkaron::test::hiddenRun;
using velkaron::test::MasterSession;
using velkaron::test::robotClient;

// Hidden calls through the master against the scripted console client: the queue, redials and
// files that cannot be played.
class TestSIPMasterHidden : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoCallsInARow();
    void redialBudget_data();
    void redialBudget();
    void missingFileIsNotDelivered();
};

void TestSIPMasterHidden::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

void TestSIPMasterHidden::twoCallsInARow()
{
    const QString relative = QStringLiteral("hello.wav");
    // A relative name is looked for in the SIP sound folder, which is why the expected play
    // command below names sipSoundFolder() + relative.
    velkaron::test::makeSoundFile(velkaron::test::sipSoundFolder() + relative);
    QTemporaryDir dir;
    const QString absolute = velkaron::test::makeSoundFile(dir.filePath(QStringLiteral("b.wav")));

    MasterSession session(robotClient());
    velkaron::test::MessageCapture log("sip");
    const QUuid first = session.master->playFileToNumber(relative, QStringLiteral("100"), 0);
    const QUuid second = session.master->playFileToNumber(absolute, QStringLiteral("200"), 0);
    QVERIFY(!first.isNull());
    QVERIFY(!second.isNull());
    QVERIFY(first != second);
    QCOMPARE(log.count(QStringLiteral("IMMIDIATLY HIDDEN CALL")), 1);
    QCOMPARE(log.count(QStringLiteral("NO IMMIDIATLY HIDDEN CALL")), 1);

    QVERIFY(session.waitForResults(2));
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{first, true}, {second, true}}));
    // Each call in a client of its own, the second started once the first has ended.
    QCOMPARE(session.standIn.commands(),
        hiddenRun("100", velkaron::test::sipSoundFolder() + relative) + hiddenRun("200", absolute));
    QCOMPARE(log.count(QStringLiteral("DELETE QUEUE ELEMENT")), 2);
    // Hidden calls report only through their results, never through the public call states.
    QCOMPARE(session.publicStates->count(), 0);
}

void TestSIPMasterHidden::redialBudget_data()
{
    QTest::addColumn<int>("tries");
    QTest::addColumn<QByteArray>("calls");
    QTest::addColumn<int>("dialled");
    QTest::addColumn<bool>("delivered");

    const QByteArray error = R"(["Call 1 with {arg} error."])";
    const QByteArray through
        = R"(["Call 1 to {arg} in progress.", "Call 1 with {arg} connected."])";
    // Tries counts redials beyond the first dial, and dialled counts every "call" sent. With tries
    // 2 and only errors there are 1 + 2 = 3 dials and no delivery.
    QTest::newRow("no redial") << 0 << "[" + error + "]" << 1 << false;
    QTest::newRow("two redials used up") << 2 << "[" + error + "]" << 3 << false;
    QTest::newRow("through at the last redial")
        << 2 << "[" + error + "," + error + "," + through + "]" << 3 << true;
    // A budget of 3 but through on the second dial: the remaining redials go unused, 1 + 1 = 2
    // dials.
    QTest::newRow("through at the first redial")
        << 3 << "[" + error + "," + through + "]" << 2 << true;
}

void TestSIPMasterHidden::redialBudget()
{
    QFETCH(int, tries);
    QFETCH(QByteArray, calls);
    QFETCH(int, dialled);
    QFETCH(bool, delivered);

    QTemporaryDir dir;
    const QString file = velkaron::test::makeSoundFile(dir.filePath(QStringLiteral("m.wav")));
    MasterSession session(robotClient(calls));
    velkaron::test::MessageCapture log("sip");
    const QUuid id = session.master->playFileToNumber(file, QStringLiteral("100"), tries);
    QVERIFY(session.waitForResults(1));
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, delivered}}));

    // The setup commands each run sends before dialling; play follows only a connected call, and
    // quit ends every run.
    QList<QByteArray> expected {
        "#start", "soundcard list\r\n", "soundcard use 3\r\n", "soundcard use files\r\n"};
    for (int i = 0; i < dialled; ++i)
        expected.append("call 100\r\n");
    if (delivered)
        expected.append("play " + file.toUtf8() + "\r\n");
    expected.append("quit\r\n");
    QCOMPARE(session.standIn.commands(), expected);
    // The failure message appears once when the budget is used up and never when the message was
    // delivered.
    QCOMPARE(log.count(QStringLiteral("TRY TO CALL FAILED")), delivered ? 0 : 1);
}

void TestSIPMasterHidden::missingFileIsNotDelivered()
{
    MasterSession session(robotClient());
    velkaron::test::MessageCapture log("sip");
    const QUuid id
        = session.master->playFileToNumber(QStringLiteral("missing.wav"), QStringLiteral("100"), 0);
    QVERIFY(session.waitForResults(1));
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, false}}));
    // Nobody is called for a message that does not exist.
    QCOMPARE(session.standIn.commands(),
        (QList<QByteArray> {"#start", "soundcard list\r\n", "soundcard use 3\r\n",
            "soundcard use files\r\n", "quit\r\n"}));
    QCOMPARE(log.count(QStringLiteral("FILE NOT FOUND")), 1);
}

QTEST_GUILESS_MAIN(TestSIPMasterHidden)
#include "tst_sipmaster_hidden.moc"
