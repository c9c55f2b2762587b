#include "sipmastersession.h"

#include <QPointer>
#include <QTemporaryDir>

using velkaron::test::MasterSession;
using velkaron::test::robotClient;

// The host destroys the master in the middle of a reaction: in its own slot, or while the
// reaction pauses. The reaction must come back without touching the destroyed master, and the
// console client must be gone.
class TestSIPMasterTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void destroyedDuringAReaction_data();
    void destroyedDuringAReaction();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestSIPMasterTeardown::initTestCase()
{
    velkaron::test::putStandInsOnPath();
    m_file = velkaron::test::makeSoundFile(m_dir.filePath(QStringLiteral("m.wav")));
}

void TestSIPMasterTeardown::destroyedDuringAReaction_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("delayMs");

    // A negative delay destroys the master in the host's slot itself; otherwise the master is
    // destroyed during the pause that follows the event.
    QTest::newRow("public connected, in the slot") << false << int(CallState::Connected) << -1;
    QTest::newRow("public connected, in the pause") << false << int(CallState::Connected) << 200;
    QTest::newRow("public error, in the pause") << false << int(CallState::Error) << 200;
    QTest::newRow("public terminating, in the slot") << false << int(CallState::Terminating) << -1;
    QTest::newRow("public terminating, in the pause")
        << false << int(CallState::Terminating) << 200;
    QTest::newRow("hidden result, in the slot") << true << -1 << -1;
    QTest::newRow("hidden result, in the pause") << true << -1 << 200;
}

void TestSIPMasterTeardown::destroyedDuringAReaction()
{
    QFETCH(bool, hidden);
    QFETCH(int, trigger);
    QFETCH(int, delayMs);

    const QByteArray calls = trigger == CallState::Error
        ? R"([["Call 1 with {arg} error."]])"
        : R"([["Call 1 with {arg} connected.", "Call 1 with {arg} ended (No error)."]])";
    MasterSession session(robotClient(calls));
    QPointer<SIPMaster> master(session.master.get());
    auto destroy = [&session, delayMs] {
        if (delayMs < 0)
            session.master.reset();
        else
            QTimer::singleShot(delayMs, [&session] { session.master.reset(); });
    };
    if (hidden) {
        QObject::connect(master, &SIPMaster::signalHiddenCallResult, destroy);
        // Two calls: the master pauses before it starts the second.
        session.master->playFileToNumber(m_file, QStringLiteral("100"), 0);
        session.master->playFileToNumber(m_file, QStringLiteral("200"), 0);
    } else {
        QObject::connect(
            master, &SIPMaster::signalPublicCallState, [trigger, destroy](CallState state) {
                if (state == trigger)
                    destroy();
            });
        QVERIFY(master->callToNumber(QStringLiteral("200")));
    }

    QVERIFY(QTest::qWaitFor([&] { return master.isNull(); }, 40000));
    // The reactions that were pausing come back and touch nothing of the master.
    QTest::qWait(1500);
    for (const qint64 pid : session.standIn.pids())
        QVERIFY(!velkaron::test::processExists(pid));
}

QTEST_GUILESS_MAIN(TestSIPMasterTeardown)
#include "tst_sipmaster_teardown.moc"
