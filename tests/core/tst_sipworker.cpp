#include "locations.h"
#include "messagecapture.h"
#include "sipworkersession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using velkaron::test::WorkerSession;

// The driver against the scripted console client: the bytes of every command, the reply
// phrases and tones as the client prints them (whole, split, mixed), and the client's life.
class TestSIPWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void nothingIsWrittenWithoutAClient();
    void phrases_data();
    void phrases();
    void clientThatCannotStartIsReported();
    void clientDeathIsReported_data();
    void clientDeathIsReported();
    void lastWordKillsTheClientAndAllowsARestart();
    void destructionKillsTheClient();
};

namespace {

QByteArray quoted(const QString &text)
{
    return QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// A scenario whose client prints the given steps at its start and then ends without a word.
QByteArray printsAndEnds(const QByteArray &steps)
{
    return "{\"start\": [" + steps + ", {\"exit\": 0}]}";
}

QString musicSipFolder()
{
    return Locations::path(Locations::Music) + QStringLiteral("/sip/");
}

} // namespace

void TestSIPWorker::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

enum Operation { CallStart, CallStop, PlayStart, EnableFiles, UseDynamics, RequestSoundcards };

void TestSIPWorker::commands_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("call") << int(CallStart) << "100" << QByteArray("call 100\r\n");
    QTest::newRow("call with an empty number") << int(CallStart) << "" << QByteArray("call \r\n");
    QTest::newRow("call in local 8-bit") << int(CallStart) << QStringLiteral("sip:Jörg@127.0.0.1")
                                         << QByteArray("call sip:J\xc3\xb6rg@127.0.0.1\r\n");
    QTest::newRow("call with CR LF and a command")
        << int(CallStart) << "100\r\nquit" << QByteArray();
    QTest::newRow("call with LF") << int(CallStart) << "100\nsoundcard use 1" << QByteArray();
    QTest::newRow("call with TAB") << int(CallStart) << "100\t" << QByteArray();
    QTest::newRow("call with DEL") << int(CallStart) << "100\x7f" << QByteArray();
    QTest::newRow("call with C1 NEL") << int(CallStart) << QString(QChar(0x85)) << QByteArray();
    QTest::newRow("terminate") << int(CallStop) << "" << QByteArray("terminate\r\n");
    QTest::newRow("play relative")
        << int(PlayStart) << "hello.wav" << ("play " + musicSipFolder().toUtf8() + "hello.wav\r\n");
    QTest::newRow("play absolute")
        << int(PlayStart) << "/tmp/x.wav" << QByteArray("play /tmp/x.wav\r\n");
    QTest::newRow("play with LF") << int(PlayStart) << "/tmp/x.wav\nquit" << QByteArray();
    QTest::newRow("play with CR") << int(PlayStart) << "a\r.wav" << QByteArray();
    QTest::newRow("files mode") << int(EnableFiles) << "" << QByteArray("soundcard use files\r\n");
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
    QCOMPARE(session.setted->count() + session.expired->count(), 0);
}

void TestSIPWorker::phrases_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<int>>("tones");

    const QList<QPair<QString, CallState>> table {
        {QStringLiteral("Call 1 with sip:100 User is busy."), CallState::UserBusy},
        {QStringLiteral("Call 1 with sip:100 error."), CallState::Error},
        {QStringLiteral("Call 1 with sip:100 connected."), CallState::Connected},
        {QStringLiteral("Call 1 with sip:100 ended (No error)."), CallState::Ended},
        {QStringLiteral("Call 1 with sip:100 early media."), CallState::EarlyMedia},
        {QStringLiteral("Registration on <sip:robot@127.0.0.1> successful."),
            CallState::Successful},
        {QStringLiteral("Terminating..."), CallState::Terminating},
        {QStringLiteral("Using wav files instead of soundcard."), CallState::UsingWavFiles},
        {QStringLiteral("Registration on <sip:robot@127.0.0.1> failed: Unauthorized"),
            CallState::AuthenticationFail},
        {QStringLiteral("Error from linphone_core_invite."), CallState::CorePanic},
        {QStringLiteral("Could not start udp transport on port 5060, this port is already used."),
            CallState::AnotherSipActive},
        {QStringLiteral("No active calls"), CallState::NoActiveCalls},
    };
    for (const auto &row : table) {
        QTest::addRow("phrase %d", int(row.second))
            << quoted(row.first) << QList<int> {int(row.second)} << QList<int> {};
    }

    QTest::newRow("order of appearance") << QByteArray(
        R"({"write": "Call 1 with sip:100 connected.\nUsing wav files instead of soundcard.\n"})")
                                         << QList<int> {CallState::Connected,
                                                CallState::UsingWavFiles}
                                         << QList<int> {};
    QTest::newRow("no active calls, then the last word")
        << QByteArray(R"({"write": "No active calls\nTerminating...\n"})")
        << QList<int> {CallState::NoActiveCalls, CallState::Terminating} << QList<int> {};
    QTest::newRow("nothing after the last word")
        << QByteArray(R"({"write": "Terminating...\nCall 2 with sip:100 ended (No error).\n"})")
        << QList<int> {CallState::Terminating} << QList<int> {};
    QTest::newRow("ended holds no error.")
        << QByteArray(R"("Call 1 with sip:100 ended (No error).")") << QList<int> {CallState::Ended}
        << QList<int> {};
    QTest::newRow("a phrase twice in one line")
        << QByteArray(R"("error. error.")") << QList<int> {CallState::Error} << QList<int> {};
    QTest::newRow("a phrase on two lines of one write")
        << QByteArray(R"({"write": "Call 1 with sip:100 error.\nCall 2 with sip:200 error.\n"})")
        << QList<int> {CallState::Error, CallState::Error} << QList<int> {};
    QTest::newRow("phrase split across writes")
        << QByteArray(R"({"split": ["Call 1 with sip:100 conn", "ected.\n"], "delay": 300})")
        << QList<int> {CallState::Connected} << QList<int> {};
    QTest::newRow("line goes on after a whole phrase")
        << QByteArray(R"({"split": ["Call 1 with sip:100 connected.", " Media\n"], "delay": 300})")
        << QList<int> {CallState::Connected} << QList<int> {};
    QTest::newRow("character split across writes") << QByteArray(
        R"({"bytes": ["d097d0", "b2d0bed0bdd0bed0ba20636f6e6e65637465642e0a"], "delay": 300})")
                                                   << QList<int> {CallState::Connected}
                                                   << QList<int> {};
    QTest::newRow("last line without line feed")
        << QByteArray(R"({"write": "Call 1 with sip:100 connected."})")
        << QList<int> {CallState::Connected} << QList<int> {};
    QTest::newRow("NUL ends the read")
        << QByteArray(R"({"write": "Call 1 with sip:100 connected.\u0000error.\n"})")
        << QList<int> {CallState::Connected} << QList<int> {};
    QTest::newRow("after the prompt")
        << QByteArray(R"({"write": "linphonec> Call 1 with sip:100 connected.\n"})")
        << QList<int> {CallState::Connected} << QList<int> {};
    QTest::newRow("other output") << QByteArray(
        R"("Establishing call id to sip:100, assigned id 1")")
                                  << QList<int> {} << QList<int> {};
    QTest::newRow("every tone in order") << QByteArray(
        R"({"write": "Receiving tone 7 from sip:100\nReceiving tone 3 from sip:100\n"})")
                                         << QList<int> {} << QList<int> {7, 3};
    QTest::newRow("hash and star are no tones") << QByteArray(
        R"({"write": "Receiving tone # from sip:100\nReceiving tone * from sip:100\n"})")
                                                << QList<int> {} << QList<int> {};
    QTest::newRow("tone split across writes")
        << QByteArray(R"({"split": ["Receiving to", "ne 5 from sip:100\n"], "delay": 300})")
        << QList<int> {} << QList<int> {5};
}

void TestSIPWorker::phrases()
{
    QFETCH(QByteArray, output);
    QFETCH(QList<int>, states);
    QFETCH(QList<int>, tones);

    WorkerSession session(printsAndEnds(output));
    QVERIFY(session.start());
    // The client ends after its output, or is killed on its last word.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return session.lost->count() > 0
                || session.stateValues().contains(int(CallState::Terminating));
        },
        20000));
    QCOMPARE(session.stateValues(), states);
    QCOMPARE(session.toneValues(), tones);
}

void TestSIPWorker::clientThatCannotStartIsReported()
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    WorkerSession session("{}");
    session.worker->startSip();
    const bool reported = session.lost->wait(20000);
    qputenv("PATH", path);
    QVERIFY(reported);
    QCOMPARE(session.lost->count(), 1);
    QCOMPARE(session.lost->at(0).at(0).toBool(), true);
}

void TestSIPWorker::clientDeathIsReported_data()
{
    QTest::addColumn<QByteArray>("scenario");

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
    QVERIFY(!velkaron::test::processExists(session.standIn.pids().value(0)));
}

void TestSIPWorker::lastWordKillsTheClientAndAllowsARestart()
{
    // This client would go on printing after its last word, and never end by itself.
    WorkerSession session(
        R"({"commands": [{"match": "quit", "reply": ["Terminating...", {"sleep": 200},)"
        R"( "Call 1 with sip:100 ended (No error).", {"sleep": 60000}]}]})");
    QVERIFY(session.start());
    session.worker->killSip();
    QVERIFY(session.states->wait(20000));
    QCOMPARE(session.stateValues(), QList<int> {CallState::Terminating});

    // A start right after the last word, while the killed client may not be reaped yet,
    // brings up a new client.
    session.worker->startSip();
    QVERIFY(session.standIn.waitFor("#start", 2));
    QVERIFY(!velkaron::test::processExists(session.standIn.pids().value(0)));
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
    session.worker.reset();
    QVERIFY(!velkaron::test::processExists(pid));
}

QTEST_GUILESS_MAIN(TestSIPWorker)
#include "tst_sipworker.moc"
