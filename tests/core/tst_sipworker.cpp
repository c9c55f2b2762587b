/*
 * Checks the worker's console commands and its handling of the client process, against a scripted
 * console client. Each command row calls one worker method on a started client and compares the
 * exact bytes the client received before the session's end marker; an empty expected value means
 * nothing may be written. The other tests cover calls made with no client running, a client that
 * cannot be found on PATH, a client that dies or exits, the Terminating line followed by a
 * restart, and destruction of the worker.
 */
#include "messagecapture.h"
#include "sipworkersession.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using velkaron::test::WorkerSession;

// The driver against the scripted console client: the bytes of every command, and the client's
// life.
class TestSIPWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void nothingIsWrittenWithoutAClient();
    void clientThatCannotStartIsReported();
    void clientDeathIsReported_data();
    void clientDeathIsReported();
    void lastWordKillsTheClientAndAllowsARestart();
    void destructionKillsTheClient();
};

void TestSIPWorker::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

// Selects which worker method a row of commands calls.
enum Operation { CallStart, CallStop, PlayStart, EnableFiles, UseDynamics, RequestSoundcards };

void TestSIPWorker::commands_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("call") << int(CallStart) << "100" << QByteArray("call 100\r\n");
    // An empty number is still sent, as a bare call command.
    QTest::newRow("call with an empty number") << int(CallStart) << "" << QByteArray("call \r\n");
    // The number is written in the local 8-bit encoding, which this row expects to be UTF-8.
    QTest::newRow("call in local 8-bit") << int(CallStart) << QStringLiteral("sip:Jörg@127.0.0.1")
                                         << QByteArray("call sip:J\xc3\xb6rg@127.0.0.1\r\n");
    // Any control character in the number or file path makes the worker write nothing. This covers
    // CR, LF, TAB, DEL and the C1 NEL.
    QTest::newRow("call with CR LF and a command")
        << int(CallStart) << "100\r\nquit" << QByteArray();
    QTest::newRow("call with LF") << int(CallStart) << "100\nsoundcard use 1" << QByteArray();
    QTest::newRow("call with TAB") << int(CallStart) << "100\t" << QByteArray();
    QTest::newRow("call with DEL") << int(CallStart) << "100\x7f" << QByteArray();
    QTest::newRow("call with C1 NEL") << int(CallStart) << QString(QChar(0x85)) << QByteArray();
    QTest::newRow("terminate") << int(CallStop) << "" << QByteArray("terminate\r\n");
    // A relative file name is placed after the sound folder; an absolute path goes out unchanged.
    QTest::newRow("play relative")
        << int(PlayStart) << "hello.wav"
        << ("play " + velkaron::test::sipSoundFolder().toUtf8() + "hello.wav\r\n");
    QTest::newRow("play absolute")
        << int(PlayStart) << "/tmp/x.wav" << QByteArray("play /tmp/x.wav\r\n");
    QTest::newRow("play with LF") << int(PlayStart) << "/tmp/x.wav\nquit" << QByteArray();
    QTest::newRow("play with CR") << int(PlayStart) << "a\r.wav" << QByteArray();
    QTest::newRow("files mode") << int(EnableFiles) << "" << QByteArray("soundcard use files\r\n");
    // Choosing a card before any card list was requested returns false and writes nothing.
    QTest::newRow("public card before a request") << int(UseDynamics) << "public" << QByteArray();
    QTest::newRow("hidden card before a request") << int(UseDynamics) << "hidden" << QByteArray();
    QTest::newRow("card list") << int(RequestSoundcards) << "" << QByteArray("soundcard list\r\n");
}

void TestSIPWorker::commands()
{
    QFETCH(int, operation);
    QFETCH(QString, argument);
    QFETCH(QByteArray, expected);

    WorkerSession session("{}");
    QVERIFY(session.start());
    switch (Operation(operation)) {
    case CallStart:
        session.worker->callStart(argument);
        break;
    case CallStop:
        session.worker->callStop();
        break;
    case PlayStart:
        session.worker->playStart(argument);
        break;
    case EnableFiles:
        session.worker->enableFiles();
        break;
    case UseDynamics:
        QCOMPARE(session.worker->useDynamics(argument == QLatin1String("public")), false);
        break;
    case RequestSoundcards:
        session.worker->requestSoundcards();
        break;
    }
    QCOMPARE(session.receivedBeforeSentinel(), expected);
}

void TestSIPWorker::nothingIsWrittenWithoutAClient()
{
    WorkerSession session("{}");
    velkaron::test::MessageCapture log("sip");
    // With no client running, the six calls below yield a single ITS NOT STARTED message, and
    // callStart is never logged.
    session.worker->killSip();
    session.worker->callStart(QStringLiteral("100"));
    session.worker->callStop();
    session.worker->playStart(QStringLiteral("/tmp/x.wav"));
    session.worker->enableFiles();
    QCOMPARE(session.worker->useDynamics(true), false);
    session.worker->requestSoundcards();
    QCOMPARE(log.count(QStringLiteral("ITS NOT STARTED")), 1);
    QCOMPARE(log.count(QStringLiteral("callStart")), 0);

    // Only now does a client run, and it has received nothing.
    QVERIFY(session.start());
    QCOMPARE(session.receivedBeforeSentinel(), QByteArray());
    // Neither setted nor expired was emitted by any of the calls made without a client.
    QCOMPARE(session.setted->count() + session.expired->count(), 0);
}

void TestSIPWorker::clientThatCannotStartIsReported()
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    // PATH points at an empty folder, so the client program cannot be found. PATH is restored only
    // after the wait, so the failed start sees the empty PATH.
    qputenv("PATH", QFile::encodeName(empty.path()));
    WorkerSession session("{}");
    session.worker->startSip();
    const bool reported = session.lost->wait(20000);
    qputenv("PATH", path);
    QVERIFY(reported);
    QCOMPARE(session.lost->count(), 1);
    // The loss signal carries true when the client could not start, and false when a running
    // client dies, as clientDeathIsReported checks.
    QCOMPARE(session.lost->at(0).at(0).toBool(), true);
}

void TestSIPWorker::clientDeathIsReported_data()
{
    QTest::addColumn<QByteArray>("scenario");

    // Each scenario ends the client when it receives a call command: it is killed, it exits with
    // code 1, or the worker ends it after a failed authentication.
    QTest::newRow("killed during a call")
        << QByteArray(R"({"commands": [{"match": "call ", "reply": [{"die": true}]}]})");
    QTest::newRow("ends without a word")
        << QByteArray(R"({"commands": [{"match": "call ", "reply": [{"exit": 1}]}]})");
    // The driver terminates a client that failed to authenticate.
    QTest::newRow("authentication failed") << QByteArray(
        R"({"commands": [{"match": "call ", "reply": ["Registration on <sip:robot@127.0.0.1> failed: Unauthorized"]}]})");
}

void TestSIPWorker::clientDeathIsReported()
{
    QFETCH(QByteArray, scenario);

    WorkerSession session(scenario);
    QVERIFY(session.start());
    session.worker->callStart(QStringLiteral("100"));
    QVERIFY(session.lost->wait(20000));
    QCOMPARE(session.lost->at(0).at(0).toBool(), false);
    // The first client's process is gone once the loss has been reported.
    QVERIFY(!velkaron::test::processExists(session.standIn.pids().value(0)));
}

void TestSIPWorker::lastWordKillsTheClientAndAllowsARestart()
{
    // This client would go on printing after its last word, and never end by itself.
    WorkerSession session(
        R"({"commands": [{"match": "quit", "reply": ["Terminating...", {"sleep": 200},)"
        R"( "Call 1 with sip:100 ended (No error).", {"sleep": 60000}]}]})");
    QVERIFY(session.start());
    // killSip sends quit. The script answers with Terminating..., prints more, then sleeps for a
    // minute, so the process ends only because the worker kills it.
    session.worker->killSip();
    QVERIFY(session.states->wait(20000));
    QCOMPARE(session.stateValues(), QList<int> {CallState::Terminating});

    // A start right after the last word, while the killed client may not be reaped yet,
    // brings up a new client.
    session.worker->startSip();
    // Waits until a client has started a second time.
    QVERIFY(session.standIn.waitFor("#start", 2));
    QVERIFY(!velkaron::test::processExists(session.standIn.pids().value(0)));
    // The first client received only quit. The ended line it printed after Terminating... gives no
    // state, and no loss is reported.
    QCOMPARE(session.receivedBeforeSentinel(), QByteArray("quit\r\n"));
    QCOMPARE(session.lost->count(), 0);
    QCOMPARE(session.stateValues(), QList<int> {CallState::Terminating});
}

void TestSIPWorker::destructionKillsTheClient()
{
    WorkerSession session("{}");
    QVERIFY(session.start());
    const qint64 pid = session.standIn.pids().value(0);
    QVERIFY(velkaron::test::processExists(pid));
    // Resetting the worker kills the client before reset returns: the pid is gone at once, with no
    // wait.
    session.worker.reset();
    QVERIFY(!velkaron::test::processExists(pid));
}

QTEST_GUILESS_MAIN(TestSIPWorker)
#include "tst_sipworker.moc"
