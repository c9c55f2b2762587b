/*
 * Checks how the worker turns the console client's output into call state signals and tone
 * signals. Each data row is a list of steps for a scripted client that prints them at its start
 * and then exits. The test waits until the client is lost or the Terminating state appears, then
 * compares the recorded states and tones in order. Rows cover each phrase of the table on its own,
 * and output that is split, joined, cut off or followed by more text.
 */
#include "sipworkersession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using velkaron::test::WorkerSession;

// The reply phrases and tones of the console client as the driver reports them: every phrase
// of the table, and lines printed whole, in pieces or several in one write.
class TestSIPPhrases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void phrases_data();
    void phrases();
};

namespace {

// Makes a JSON string literal by serialising a one-element array and cutting off the brackets. For
// example, Terminating... becomes "Terminating..." with its quotes and any escapes.
QByteArray quoted(const QString &text)
{
    return QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// A scenario whose client prints the given steps at its start and then ends without a word.
QByteArray printsAndEnds(const QByteArray &steps)
{
    // The exit step comes after the given steps, so the client quits silently once they are
    // printed.
    return "{\"start\": [" + steps + ", {\"exit\": 0}]}";
}

} // namespace

void TestSIPPhrases::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

void TestSIPPhrases::phrases_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<int>>("tones");

    // Each phrase must produce exactly this one state when it is printed alone.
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
        // The row name uses the state's int value. Each state occurs once in the table, so no two
        // rows share a name.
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
    // Nothing after Terminating... is reported, even a phrase in the same write.
    QTest::newRow("nothing after the last word")
        << QByteArray(R"({"write": "Terminating...\nCall 2 with sip:100 ended (No error).\n"})")
        << QList<int> {CallState::Terminating} << QList<int> {};
    // The ended line contains "error." inside "(No error).", yet it yields only Ended.
    QTest::newRow("ended holds no error.")
        << QByteArray(R"("Call 1 with sip:100 ended (No error).")") << QList<int> {CallState::Ended}
        << QList<int> {};
    // A phrase repeated within one line counts once; on separate lines it counts each time, as the
    // next row shows.
    QTest::newRow("a phrase twice in one line")
        << QByteArray(R"("error. error.")") << QList<int> {CallState::Error} << QList<int> {};
    QTest::newRow("a phrase on two lines of one write")
        << QByteArray(R"({"write": "Call 1 with sip:100 error.\nCall 2 with sip:200 error.\n"})")
        << QList<int> {CallState::Error, CallState::Error} << QList<int> {};
    QTest::newRow("phrase split across writes")
        << QByteArray(R"({"split": ["Call 1 with sip:100 conn", "ected.\n"], "delay": 300})")
        << QList<int> {CallState::Connected} << QList<int> {};
    // The rest of the line arrives after the matched phrase and adds no second state.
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
    // Text after a NUL in the same read is dropped, so the "error." behind it gives no state.
    QTest::newRow("NUL ends the read")
        << QByteArray(R"({"write": "Call 1 with sip:100 connected.\u0000error.\n"})")
        << QList<int> {CallState::Connected} << QList<int> {};
    // A prompt before the phrase on the same line does not stop the match.
    QTest::newRow("after the prompt")
        << QByteArray(R"({"write": "linphonec> Call 1 with sip:100 connected.\n"})")
        << QList<int> {CallState::Connected} << QList<int> {};
    QTest::newRow("other output") << QByteArray(
        R"("Establishing call id to sip:100, assigned id 1")")
                                  << QList<int> {} << QList<int> {};
    QTest::newRow("every tone in order") << QByteArray(
        R"({"write": "Receiving tone 7 from sip:100\nReceiving tone 3 from sip:100\n"})")
                                         << QList<int> {} << QList<int> {7, 3};
    // Only digit tones are reported; # and * give no tone value.
    QTest::newRow("hash and star are no tones") << QByteArray(
        R"({"write": "Receiving tone # from sip:100\nReceiving tone * from sip:100\n"})")
                                                << QList<int> {} << QList<int> {};
    QTest::newRow("tone split across writes")
        << QByteArray(R"({"split": ["Receiving to", "ne 5 from sip:100\n"], "delay": 300})")
        << QList<int> {} << QList<int> {5};
}

void TestSIPPhrases::phrases()
{
    QFETCH(QByteArray, output);
    QFETCH(QList<int>, states);
    QFETCH(QList<int>, tones);

    WorkerSession session(printsAndEnds(output));
    QVERIFY(session.start());
    // The client ends after its output, or is killed on its last word.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // A client that is killed on Terminating is not reported as lost here, so seeing that
            // state also ends the wait.
            return session.lost->count() > 0
                || session.stateValues().contains(int(CallState::Terminating));
        },
        20000));
    QCOMPARE(session.stateValues(), states);
    QCOMPARE(session.toneValues(), tones);
}

QTEST_GUILESS_MAIN(TestSIPPhrases)
#include "tst_sipphrases.moc"
