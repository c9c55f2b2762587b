#include "sipmastersession.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using velkaron::test::MasterSession;
using velkaron::test::robotClient;

// The robot's sound cards are not found within the driver's deadline: the master ends the
// attempt like a call of its kind.
class TestSIPMasterCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soundCardsNotFound();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestSIPMasterCards::initTestCase()
{
    velkaron::test::putStandInsOnPath();
    m_file = velkaron::test::makeSoundFile(m_dir.filePath(QStringLiteral("m.wav")));
}

void TestSIPMasterCards::soundCardsNotFound()
{
    // A hidden and a public attempt side by side, each with a client whose card list names
    // neither of the robot's cards.
    const QByteArray withoutCards = robotClient(R"([["Call 1 with {arg} connected."]])",
        R"(["Registration on <sip:robot@127.0.0.1> successful."])",
        R"(["0: ALSA Unknown: default"])");
    MasterSession hidden(withoutCards);
    MasterSession publicSession(withoutCards);
    QElapsedTimer clock;
    clock.start();
    const QUuid id = hidden.master->playFileToNumber(m_file, QStringLiteral("100"), 3);
    QVERIFY(publicSession.master->callToNumber(QStringLiteral("200")));

    QVERIFY(hidden.waitForResults(1));
    QVERIFY(publicSession.waitForPublic(CallState::Terminating));
    QVERIFY2(clock.elapsed() >= 9900, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(1500);

    QCOMPARE(hidden.resultList(), (QList<QPair<QUuid, bool>> {{id, false}}));
    QCOMPARE(publicSession.publicValues(), QList<int> {CallState::Terminating});
    const QList<QByteArray> attempt {"#start", "soundcard list\r\n", "quit\r\n"};
    QCOMPARE(hidden.standIn.commands(), attempt);
    QCOMPARE(publicSession.standIn.commands(), attempt);
}

QTEST_GUILESS_MAIN(TestSIPMasterCards)
#include "tst_sipmaster_cards.moc"
