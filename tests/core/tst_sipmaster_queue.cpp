/*
 * Checks what the master takes into its queue and what it reports when calls leave the queue
 * without being placed, against a scripted console client and a scripted speech tool. Text calls
 * are first rendered to sound files, and the tool's arguments are read back from a record file
 * named by an environment variable. Each such variable is set just before one request and unset
 * right after it, so only that request's rendering sees it. Every test then compares the result
 * signals and the exact list of commands the client received.
 */
#include "messagecapture.h"
#include "sipmastersession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

using velkaron::test::hiddenRun;
using velkaron::test::MasterSession;
using velkaron::test::robotClient;

// What enters the master's queue and what leaves it without a call, against the scripted
// console client: texts rendered to files, refused numbers and files, and dropped calls.
class TestSIPMasterQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void renderedTexts();
    void failedRenderingIsNotDelivered();
    void rendererThatCannotStart();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void clearQueueReportsEveryCall();
    void clearQueueWhileTheClientStarts();
};

void TestSIPMasterQueue::initTestCase()
{
    velkaron::test::putStandInsOnPath();
}

void TestSIPMasterQueue::renderedTexts()
{
    QTemporaryDir dir;
    const QString wineRecord = dir.filePath(QStringLiteral("wine"));
    // The speech tool appends one JSON array of its arguments to this file for each rendering it
    // runs.
    qputenv("VELKARON_WINE_RECORD", QFile::encodeName(wineRecord));
    MasterSession session(robotClient());

    // Two texts within one second: each gets a file of its own.
    const QUuid first = session.master->playTextToNumber(
        QStringLiteral("Your order is ready"), QStringLiteral("100"), 0);
    const QUuid second = session.master->playTextToNumber(
        QStringLiteral("Table 5, please"), QStringLiteral("200"), 0);
    QVERIFY(!first.isNull());
    QVERIFY(!second.isNull());
    QVERIFY(session.waitForResults(2));
    qunsetenv("VELKARON_WINE_RECORD");

    // Results can arrive in either order, so they are compared as a map keyed by call id.
    QMap<QUuid, bool> results;
    for (const auto &result : session.resultList())
        results.insert(result.first, result.second);
    QCOMPARE(results, (QMap<QUuid, bool> {{first, true}, {second, true}}));

    QFile record(wineRecord);
    QVERIFY(record.open(QIODevice::ReadOnly));
    // One line per rendering, so two lines mean each text was rendered exactly once.
    const QList<QByteArray> runs = record.readAll().trimmed().split('\n');
    QCOMPARE(runs.size(), 2);
    QStringList files;
    // A name is "text_", a date, a time and a 36-character lowercase hex id with dashes; the id
    // keeps apart two files made in the same second.
    const QRegularExpression name(
        QStringLiteral("^text_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}_[0-9a-f-]{36}\\.wav$"));
    QStringList texts;
    for (const QByteArray &run : runs) {
        const QJsonArray arguments = QJsonDocument::fromJson(run).array();
        // Index 4 follows the -w flag and holds the output file; index 6 follows -t and holds the
        // text.
        const QString file = arguments.at(4).toString();
        const QString text = arguments.at(6).toString();
        QCOMPARE(arguments.toVariantList(),
            (QVariantList {QStringLiteral("/opt/velkaron/share/velkaron_tts_sapi/sapi/balcon.exe"),
                QStringLiteral("-n"), QStringLiteral("IVONA 2 Maxim OEM"), QStringLiteral("-w"),
                file, QStringLiteral("-t"), text}));
        QCOMPARE(
            QFileInfo(file).absolutePath() + QLatin1Char('/'), velkaron::test::sipSoundFolder());
        QVERIFY2(name.match(QFileInfo(file).fileName()).hasMatch(), qPrintable(file));
        QVERIFY(QFileInfo(file).size() > 44);
        files.append(file);
        texts.append(text);
    }
    texts.sort();
    QCOMPARE(texts,
        (QStringList {QStringLiteral("Table 5, please"), QStringLiteral("Your order is ready")}));
    QVERIFY(files.at(0) != files.at(1));

    // Each call plays its own text.
    const QList<QByteArray> commands = session.standIn.commands();
    QCOMPARE(commands.size(), 14);
    QStringList played;
    // A play command carries the file path between "play " and the trailing CR LF. Both lists are
    // sorted, so the two calls may run in either order.
    for (const QByteArray &command : commands) {
        if (command.startsWith("play "))
            played.append(QString::fromUtf8(command.mid(5).chopped(2)));
    }
    std::sort(played.begin(), played.end());
    std::sort(files.begin(), files.end());
    QCOMPARE(played, files);
}

void TestSIPMasterQueue::failedRenderingIsNotDelivered()
{
    MasterSession session(robotClient());
    velkaron::test::MessageCapture log("sip");
    // Set only around this request, so this one rendering fails. The call still gets an id, but it
    // is later reported as undelivered rather than refused.
    qputenv("VELKARON_WINE_FAIL", "1");
    const QUuid id
        = session.master->playTextToNumber(QStringLiteral("Hello"), QStringLiteral("100"), 0);
    qunsetenv("VELKARON_WINE_FAIL");
    QVERIFY(!id.isNull());
    QVERIFY(session.waitForResults(1));
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{id, false}}));
    QCOMPARE(log.count(QStringLiteral("ERROR CREATING FILE")), 1);
    // No client is started for it.
    QTest::qWait(300);
    // An undelivered text call never reaches a client, so not even a client start is recorded.
    QVERIFY(session.standIn.commands().isEmpty());
}

void TestSIPMasterQueue::rendererThatCannotStart()
{
    MasterSession session(robotClient());
    velkaron::test::MessageCapture log("sip");
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    // With PATH pointing at an empty folder the speech tool cannot be found. The request is then
    // refused with a null id, and no result signal follows. PATH is restored right after.
    qputenv("PATH", QFile::encodeName(empty.path()));
    const QUuid id
        = session.master->playTextToNumber(QStringLiteral("Hello"), QStringLiteral("100"), 0);
    qputenv("PATH", path);
    QVERIFY(id.isNull());
    QCOMPARE(log.count(QStringLiteral("ERROR CREATING FILE")), 1);
    QTest::qWait(300);
    QCOMPARE(session.results->count(), 0);
    QVERIFY(session.standIn.commands().isEmpty());
}

// Selects which master request a row of controlCharactersAreRefused sends.
enum Request { File, Text, Public };

void TestSIPMasterQueue::controlCharactersAreRefused_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("number");

    // The rows with CR or LF carry a second console command after the break, such as quit,
    // terminate or another call. The NUL and ESC rows check that other control characters are
    // refused as well.
    QTest::newRow("file call, number with CR LF") << int(File) << "/tmp/a.wav"
                                                  << "100\r\nquit";
    QTest::newRow("file call, file with LF") << int(File) << "/tmp/a.wav\nterminate"
                                             << "100";
    QTest::newRow("file call, number with NUL")
        << int(File) << "/tmp/a.wav" << QString(QChar(0)) + "1";
    QTest::newRow("text call, number with LF") << int(Text) << ""
                                               << "100\ncall 666";
    QTest::newRow("public call, number with CR") << int(Public) << ""
                                                 << "100\rquit";
    QTest::newRow("public call, number with ESC") << int(Public) << ""
                                                  << "100\x1b";
}

void TestSIPMasterQueue::controlCharactersAreRefused()
{
    QFETCH(int, request);
    QFETCH(QString, file);
    QFETCH(QString, number);

    MasterSession session(robotClient());
    switch (Request(request)) {
    case File:
        QVERIFY(session.master->playFileToNumber(file, number, 0).isNull());
        break;
    case Text:
        QVERIFY(session.master->playTextToNumber(QStringLiteral("Hello"), number, 0).isNull());
        break;
    case Public:
        QCOMPARE(session.master->callToNumber(number), false);
        break;
    }
    // The wait gives a client that was started by mistake time to appear, before the test checks
    // that nothing was sent or signalled.
    QTest::qWait(300);
    QVERIFY(session.standIn.commands().isEmpty());
    QCOMPARE(session.results->count() + session.publicStates->count(), 0);
}

void TestSIPMasterQueue::clearQueueReportsEveryCall()
{
    QTemporaryDir dir;
    const QString file = velkaron::test::makeSoundFile(dir.filePath(QStringLiteral("m.wav")));
    // A client that never registers: the calls wait.
    MasterSession session(robotClient(R"([[]])", R"(["Warning: video is disabled in linphonec"])"));
    velkaron::test::MessageCapture log("sip");
    const QUuid first = session.master->playFileToNumber(file, QStringLiteral("100"), 0);
    const QUuid second = session.master->playFileToNumber(file, QStringLiteral("200"), 0);
    // The speech tool has begun the text's file when the queue is cleared.
    const QString wineRecord = dir.filePath(QStringLiteral("wine"));
    qputenv("VELKARON_WINE_RECORD", QFile::encodeName(wineRecord));
    // The delay and partial settings make the tool create its output file and keep running, so the
    // clear meets a rendering that is still in progress.
    qputenv("VELKARON_WINE_DELAY_MS", "3000");
    qputenv("VELKARON_WINE_PARTIAL", "1");
    const QUuid third
        = session.master->playTextToNumber(QStringLiteral("Hello"), QStringLiteral("300"), 0);
    qunsetenv("VELKARON_WINE_RECORD");
    qunsetenv("VELKARON_WINE_DELAY_MS");
    qunsetenv("VELKARON_WINE_PARTIAL");
    QString rendered;
    // Polls until the record names an output file and that file exists on disk.
    QVERIFY(QTest::qWaitFor(
        [&] {
            rendered = velkaron::test::renderedFile(wineRecord);
            return !rendered.isEmpty() && QFileInfo::exists(rendered);
        },
        20000));
    // The driver has read the client's first line: it sees the client running.
    QVERIFY(QTest::qWaitFor([&] { return log.count(QStringLiteral("readAll")) > 0; }, 20000));

    // clearQueue reports before it returns. All three results are checked at once, in queue order,
    // and each one is undelivered.
    session.master->clearQueue();
    QCOMPARE(session.resultList(),
        (QList<QPair<QUuid, bool>> {{first, false}, {second, false}, {third, false}}));
    // The half-made file of the cleared text is deleted.
    QVERIFY(!QFileInfo::exists(rendered));
    QVERIFY(session.standIn.waitFor("quit\r\n"));
    // Nothing more is reported, and no client is started again.
    QTest::qWait(2500);
    QCOMPARE(session.results->count(), 3);
    // The client got only its start and the quit, never a call.
    QCOMPARE(session.standIn.commands(), (QList<QByteArray> {"#start", "quit\r\n"}));
}

void TestSIPMasterQueue::clearQueueWhileTheClientStarts()
{
    QTemporaryDir dir;
    const QString file = velkaron::test::makeSoundFile(dir.filePath(QStringLiteral("m.wav")));
    MasterSession session(robotClient());
    // "quit" reaches no client that is still starting: the client comes up for nothing.
    const QUuid dropped = session.master->playFileToNumber(file, QStringLiteral("100"), 0);
    // The clear follows the request at once, while the client is still starting up.
    session.master->clearQueue();
    QCOMPARE(session.resultList(), (QList<QPair<QUuid, bool>> {{dropped, false}}));
    // The setup commands still arrive, and quit comes after them.
    QVERIFY(session.standIn.waitFor("soundcard use files\r\n"));
    QVERIFY(session.standIn.waitFor("quit\r\n"));
    QTest::qWait(1500);

    // It is sent away, and the next call goes through.
    const QUuid next = session.master->playFileToNumber(file, QStringLiteral("200"), 0);
    QVERIFY(session.waitForResults(2));
    QCOMPARE(session.resultList().at(1), (QPair<QUuid, bool>(next, true)));
    // The first client ends with quit and no call, and the next request starts a client of its own
    // for the hidden run.
    QCOMPARE(session.standIn.commands(),
        (QList<QByteArray> {"#start", "soundcard list\r\n", "soundcard use 3\r\n",
            "soundcard use files\r\n", "quit\r\n"})
            + hiddenRun("200", file));
}

QTEST_GUILESS_MAIN(TestSIPMasterQueue)
#include "tst_sipmaster_queue.moc"
