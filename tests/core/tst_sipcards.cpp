/*
 * Drives a SIP worker against a scripted console client through WorkerSession and checks which
 * "soundcard use" commands the worker writes back. Each session's JSON script supplies the
 * client's output. requestSoundcards sends "soundcard list". The setted and expired signals mark
 * success or the request's deadline passing. useDynamics(true) and useDynamics(false) then pick
 * the dynamic or hidden card and return false when that number is unknown.
 */
#include "messagecapture.h"
#include "sipworkersession.h"

#include <QElapsedTimer>
#include <QtTest>

using velkaron::test::WorkerSession;

// The sound-card list of the console client: the numbers of the robot's public and hidden
// cards, found in one write or several, and the deadline of a request.
class TestSIPCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cards_data();
    void cards();
    void cardLinesWithoutARequestChangeNothing();
    void cardRequestExpires();
};

void TestSIPCards::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

void TestSIPCards::cards_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("dynamicCard");
    QTest::addColumn<int>("hiddenCard");

    QTest::newRow("one write") << QByteArray(
        R"({"write": "0: ALSA: default device\n1: ALSA: HDA Intel PCH\n3: PulseAudio: Loopback\n"})")
                               << 0 << 3;
    QTest::newRow("two writes") << QByteArray(
        R"({"split": ["0: ALSA: default device\n", "3: PulseAudio: Loopback\n"], "delay": 300})")
                                << 0 << 3;
    // A two-digit number is read whole: "12: ALSA: default device" gives 12, not 1 or 2.
    QTest::newRow("card 12 is 12")
        << QByteArray(R"("12: ALSA: default device", "3: PulseAudio: Loopback")") << 12 << 3;
    QTest::newRow("card 10 is 10")
        << QByteArray(R"("10: PulseAudio: Loopback", "1: ALSA: default device")") << 1 << 10;
    // The digit "1" arrives in one write and "2: ALSA…" in the next, and the worker joins them
    // into card 12.
    QTest::newRow("number split from its name") << QByteArray(
        R"({"split": ["1", "2: ALSA: default device\n3: PulseAudio: Loopback\n"], "delay": 300})")
                                                << 12 << 3;
    // Text before the number on the same line, here the client's prompt, does not stop the card
    // from being found.
    QTest::newRow("after the prompt") << QByteArray(
        R"({"write": "linphonec> 2: ALSA: default device\n3: PulseAudio: Loopback\n"})")
                                      << 2 << 3;
    // With two "ALSA: default device" lines, the first, card 0, is kept.
    QTest::newRow("first card of a kind") << QByteArray(
        R"("0: ALSA: default device", "5: ALSA: default device", "3: PulseAudio: Loopback")")
                                          << 0 << 3;
}

void TestSIPCards::cards()
{
    QFETCH(QByteArray, list);
    QFETCH(int, dynamicCard);
    QFETCH(int, hiddenCard);

    // The script answers only "soundcard list", with list spliced in as its reply.
    WorkerSession session(
        R"({"commands": [{"match": "soundcard list", "reply": [)" + list + "]}]}");
    QVERIFY(session.start());
    session.worker->requestSoundcards();
    // setted must come well within this wait; cardRequestExpires shows expiry takes about ten
    // seconds.
    QVERIFY(session.setted->wait(20000));
    QVERIFY(session.worker->useDynamics(true));
    QVERIFY(session.worker->useDynamics(false));
    // Each command ends in CR LF: the list request, then the dynamic card, then the hidden one, in
    // the order useDynamics was called.
    QCOMPARE(session.receivedBeforeSentinel(),
        QByteArray("soundcard list\r\n") + "soundcard use " + QByteArray::number(dynamicCard)
            + "\r\nsoundcard use " + QByteArray::number(hiddenCard) + "\r\n");
    QCOMPARE(session.setted->count(), 1);
    QCOMPARE(session.expired->count(), 0);
}

void TestSIPCards::cardLinesWithoutARequestChangeNothing()
{
    // The card lines are printed at the client's start, without any request.
    WorkerSession session(R"({"start": ["0: ALSA: default device", "3: PulseAudio: Loopback"]})");
    QVERIFY(session.start());
    // The sentinel's arrival shows the client has printed its lines long before.
    QCOMPARE(session.receivedBeforeSentinel(), QByteArray());
    // Leaves time for the printed lines to be handled, so the false results below do not come
    // merely from asking early.
    QTest::qWait(200);
    QCOMPARE(session.worker->useDynamics(true), false);
    QCOMPARE(session.worker->useDynamics(false), false);
    QCOMPARE(session.setted->count(), 0);
}

void TestSIPCards::cardRequestExpires()
{
    // The list of a machine without the robot's public card: the hidden card found before the
    // deadline keeps its number.
    WorkerSession session(R"({"commands": [{"match": "soundcard list", "reply": [)"
                          R"("0: ALSA Unknown: default", "3: PulseAudio: Loopback"]}]})");
    QVERIFY(session.start());
    velkaron::test::MessageCapture log("sip");
    QElapsedTimer clock;
    clock.start();
    session.worker->requestSoundcards();
    QVERIFY(session.expired->wait(30000));
    // The expiry comes no earlier than 9900 ms after the request.
    QVERIFY2(clock.elapsed() >= 9900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(session.setted->count(), 0);
    // One failure line for the request, and the numbers found are logged: 3 for the hidden card
    // and -1 for the missing dynamic one.
    QCOMPARE(log.count(QStringLiteral("REQUEST SOUNDCARD FAILED")), 1);
    QCOMPARE(log.count(QStringLiteral("HIDDEN SOUNDCARD")), 1);
    QVERIFY(log.texts().contains(QStringLiteral("HIDDEN SOUNDCARD 3")));
    QVERIFY(log.texts().contains(QStringLiteral("DYNAMIC SOUNDCARD -1")));
    // With -1 the dynamic selection fails without sending, while hidden card 3 is still used, so
    // only one "soundcard use" line reaches the client.
    QCOMPARE(session.worker->useDynamics(true), false);
    QVERIFY(session.worker->useDynamics(false));
    QCOMPARE(session.receivedBeforeSentinel(), QByteArray("soundcard list\r\nsoundcard use 3\r\n"));
}

QTEST_GUILESS_MAIN(TestSIPCards)
#include "tst_sipcards.moc"
