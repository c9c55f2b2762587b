/*
 * Tests the handlers that keep what a page publishes. Statistic messages go through a queue broker
 * to StatisticEventHandler, which appends their data texts to a CSV file named by the topic, in a
 * folder per period. Log messages go to LogEventHandler, which writes them to the kandril logging
 * category. Each test builds its own broker, subscribes handlers, publishes Message objects, then
 * checks the files under a temporary folder and the lines a MessageCapture collected. The
 * cut-write test reruns this executable as a child running appendBeyondTheLimit, so that the
 * lowered file-size limit applies to that child alone.
 */
#include "childprocess.h"
#include "filesizelimit.h"
#include "kandrilconstants.h"
#include "kandrilqueuebrocker.h"
#include "logeventhandler.h"
#include "messagecapture.h"
#include "statisticeventhandler.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using kandril::Message;
using kandril::StatisticEventHandler;
namespace constants = kandril::constants;
using velkaron::test::FileSizeLimit;
using velkaron::test::MessageCapture;

namespace {

// Every file and folder below the folder, relative to it, sorted.
QStringList contents(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    // Hidden entries are listed too, so a stray dot file left by a handler would still break the
    // comparison.
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    // The iterator's order depends on the file system; sorting makes the lists comparable with
    // QCOMPARE.
    entries.sort();
    return entries;
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // An unreadable or absent file gives a marker text rather than an empty array, so a file that
    // was never made cannot pass for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// Appends the records (arguments 3 on) to the statistic "visits" below the folder (argument 1)
// beyond a file-size limit of argument 2 bytes, with SIGXFSZ at its default action, and
// prints the warnings, one a line.
VELKARON_TEST_CHILD(appendBeyondTheLimit)
{
    QCoreApplication app(argc, argv);
    kandril::KandrilQueueBrocker broker;
    broker.subscribe(
        constants::STATISTIC, new StatisticEventHandler(QString::fromLocal8Bit(argv[1])));
    QStringList records;
    for (int at = 3; at < argc; ++at)
        records << QString::fromLocal8Bit(argv[at]);
    MessageCapture log("kandril");
    {
        // The limit object lives only in this block, so the warnings are printed after it has
        // gone.
        const FileSizeLimit fileSizeLimit(rlim_t(QByteArray(argv[2]).toLongLong()));
        // Exit code 3 tells the parent the limit could not be set, and its check for exit code 0
        // then fails.
        if (!fileSizeLimit.isSet())
            return 3;
        // All records go in one message, so the whole list is the unit that must be written or
        // undone.
        broker.publish(Message(constants::STATISTIC, {{"topic", "visits"}, {"data", records}}));
    }
    for (const QString &warning : log.warnings())
        std::printf("%s\n", qPrintable(warning));
    return 0;
}

/*
 * The records a page leaves on the robot: statistics appended to CSV files in a folder per
 * period, and lines in the robot's log. Names that would leave the period folder are
 * refused, and every failure to write is logged.
 */
class tst_RecordHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void periodFolders_data();
    void periodFolders();
    void recordsAreAppendedAsTheyCome();
    void refusedTopicsCreateNothing_data();
    void refusedTopicsCreateNothing();
    void failedWritesAreLogged();
    void aCutWriteLeavesWholeRecords_data();
    void aCutWriteLeavesWholeRecords();
    void logLevels_data();
    void logLevels();
};

void tst_RecordHandlers::initTestCase()
{
    // Debug output of the kandril category is off unless enabled, and the debug row of logLevels
    // needs it captured.
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
}

void tst_RecordHandlers::periodFolders_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("folder");

    // A week folder runs from Monday to Sunday. The rows below check that a Wednesday, its Monday
    // and its Sunday give one folder, and that a week crossing the year end carries both years.
    const QDate wednesday(2024, 5, 15);
    QTest::newRow("year") << "year" << wednesday << "2024";
    QTest::newRow("month") << "month" << wednesday << "05.2024";
    QTest::newRow("week on a Wednesday") << "week" << wednesday << "13.05.2024-19.05.2024";
    QTest::newRow("week on its Monday") << "week" << QDate(2024, 5, 13) << "13.05.2024-19.05.2024";
    QTest::newRow("week on its Sunday") << "week" << QDate(2024, 5, 19) << "13.05.2024-19.05.2024";
    QTest::newRow("week across the new year")
        << "week" << QDate(2025, 1, 1) << "30.12.2024-05.01.2025";
    // The period name is matched case-sensitively. Any name that is not a known period, including
    // an empty one, falls back to one folder per day.
    QTest::newRow("a capital letter is no week") << "Week" << wednesday << "15.05.2024";
    QTest::newRow("day") << "day" << wednesday << "15.05.2024";
    QTest::newRow("none, a day") << "" << wednesday << "15.05.2024";
}

void tst_RecordHandlers::periodFolders()
{
    QFETCH(QString, period);
    QFETCH(QDate, date);
    QFETCH(QString, folder);
    QCOMPARE(StatisticEventHandler::periodFolder(period, date), folder);
}

void tst_RecordHandlers::recordsAreAppendedAsTheyCome()
{
    QTemporaryDir base;
    kandril::KandrilQueueBrocker broker;
    auto *handler = new StatisticEventHandler(base.path() + QStringLiteral("/statistic/"));
    handler->setPeriodicity(QStringLiteral("month"));
    broker.subscribe(handler->topic(), handler);
    MessageCapture log("kandril");

    broker.publish(Message(constants::STATISTIC,
        {{"topic", "visits"}, {"data", QStringList({"date;visitor", "\n2024-05-15;Анна"})}}));
    // The second message is appended right after the first, with no separator added, so it
    // continues the last line.
    broker.publish(Message(constants::STATISTIC, {{"topic", "visits"}, {"data", ";kiosk\n"}}));

    // The folder is taken from today's date, not from any date inside the records.
    const QString folder = QStringLiteral("statistic/%1")
                               .arg(StatisticEventHandler::periodFolder(
                                   QStringLiteral("month"), QDate::currentDate()));
    // Only the base folder, the period folder and one file may exist, so the handler creates
    // exactly what one topic needs.
    QCOMPARE(contents(base.path()), QStringList({"statistic", folder, folder + "/visits.csv"}));
    QCOMPARE(read(base.filePath(folder + "/visits.csv")),
        QString("date;visitor\n2024-05-15;Анна;kiosk\n").toUtf8());
    // Neither handler logs the page's records: the broker does.
    QCOMPARE(log.texts().filter("StatisticEventHandler"), QStringList());
}

void tst_RecordHandlers::refusedTopicsCreateNothing_data()
{
    QTest::addColumn<QString>("topic");
    QTest::newRow("empty") << "";
    QTest::newRow("a separator") << "a/b";
    QTest::newRow("a leading separator") << "/tmp/x";
    QTest::newRow("the parent") << "..";
    QTest::newRow("into the parent") << "../x";
    QTest::newRow("two dots inside") << "x..y";
    QTest::newRow("a line break") << "visits\nforged";
    QTest::newRow("a tab") << "vis\tits";
}

void tst_RecordHandlers::refusedTopicsCreateNothing()
{
    QFETCH(QString, topic);
    QTemporaryDir base;
    kandril::KandrilQueueBrocker broker;
    // The statistic folder is not created beforehand; the empty listing checks that a refused
    // topic makes no folder at all.
    broker.subscribe(constants::STATISTIC, new StatisticEventHandler(base.filePath("statistic")));
    MessageCapture log("kandril");
    broker.publish(Message(constants::STATISTIC, {{"topic", topic}, {"data", "record\n"}}));
    QCOMPARE(contents(base.path()), QStringList());
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), 1);
    // Even when the topic holds a line break, the warning must stay on one line, so the topic
    // cannot forge a second log line.
    QVERIFY2(warnings.at(0).startsWith("StatisticEventHandler: statistic topic")
            && warnings.at(0).endsWith("refused: it must name a file of the period folder")
            && !warnings.at(0).contains('\n'),
        qPrintable(warnings.at(0)));
}

void tst_RecordHandlers::failedWritesAreLogged()
{
    QTemporaryDir base;
    kandril::KandrilQueueBrocker broker;
    // The base directory is a file: no period folder can be made in it.
    QFile blocker(base.filePath("blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Two handlers are subscribed to the same topic, so one publish reaches both. The expected
    // warnings follow the order of subscription.
    broker.subscribe(constants::STATISTIC, new StatisticEventHandler(blocker.fileName()));
    // The statistic file is a folder: it cannot be opened.
    auto *handler = new StatisticEventHandler(base.filePath("open"));
    const QString day = StatisticEventHandler::periodFolder(QString(), QDate::currentDate());
    // mkpath makes the CSV path itself a folder, so the period folder exists but the file cannot
    // be opened for appending.
    QVERIFY(QDir().mkpath(base.filePath("open/" + day + "/visits.csv")));
    broker.subscribe(constants::STATISTIC, handler);

    MessageCapture log("kandril");
    broker.publish(Message(constants::STATISTIC, {{"topic", "visits"}, {"data", "record\n"}}));
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).startsWith("StatisticEventHandler: cannot make the folder"),
        qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(1).startsWith("StatisticEventHandler: cannot open"),
        qPrintable(warnings.at(1)));
    // The failed handler must not have replaced or written into the file that stood where its
    // folder should be.
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
    QCOMPARE(blocker.size(), 0);
}

void tst_RecordHandlers::aCutWriteLeavesWholeRecords_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("limit");

    // The file holds one record of 11 bytes before; the limit is the file's size at most.
    QTest::newRow("cut inside the only record") << QStringList({QString(100, 'a') + "\n"}) << 64;
    QTest::newRow("cut inside the second text")
        << QStringList({QString(30, 'a'), QString(100, 'b') + "\n"}) << 64;
    // A 20001-byte record against a limit of 10000 is cut after many writes, not within the first
    // one.
    QTest::newRow("a record of many pages") << QStringList({QString(20000, 'c') + "\n"}) << 10000;
    // A limit of 11 equals the file's size, so even the first byte of the new record is refused.
    QTest::newRow("no room at all") << QStringList({"d;1\n"}) << 11;
}

// A failed append (the file system takes no more) leaves the file as it was before the
// message, so that the next record does not start inside a cut one, and says why.
void tst_RecordHandlers::aCutWriteLeavesWholeRecords()
{
    QFETCH(QStringList, records);
    QFETCH(int, limit);

    QTemporaryDir base;
    kandril::KandrilQueueBrocker broker;
    broker.subscribe(constants::STATISTIC, new StatisticEventHandler(base.path()));
    const auto append = [&broker](const QStringList &data) {
        broker.publish(Message(constants::STATISTIC, {{"topic", "visits"}, {"data", data}}));
    };
    // This append runs in the test process without a limit; it sets the 11 bytes the child must
    // restore.
    append({"old;record\n"});
    const QString file = base.filePath(
        StatisticEventHandler::periodFolder(QString(), QDate::currentDate()) + "/visits.csv");
    QCOMPARE(read(file), QByteArray("old;record\n"));

    // The process lives on.
    const velkaron::test::ChildResult result
        = velkaron::test::runChild(QStringLiteral("appendBeyondTheLimit"),
            QStringList {base.path(), QString::number(limit)} + records);
    // finished, a normal exit and code 0 together show that exceeding the limit did not end the
    // child.
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(read(file), QByteArray("old;record\n"));
    const QStringList warnings
        = QString::fromLocal8Bit(result.standardOutput).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).startsWith("StatisticEventHandler: not fully written to")
            && warnings.at(0).contains(qt_error_string(EFBIG))
            && warnings.at(0).endsWith("- cut back to the 11 bytes it had before the message"),
        qPrintable(warnings.at(0)));

    // A later append must start on a fresh line after the old record, with no remains of the cut
    // one.
    append({"next;record\n"});
    QCOMPARE(read(file), QByteArray("old;record\nnext;record\n"));
}

void tst_RecordHandlers::logLevels_data()
{
    QTest::addColumn<QString>("level");
    // -1: nothing written.
    QTest::addColumn<int>("type");

    QTest::newRow("debug") << "debug" << int(QtDebugMsg);
    QTest::newRow("info") << "info" << int(QtInfoMsg);
    // Level names are matched without regard to case, as the capital and mixed-case rows show.
    QTest::newRow("warning in capitals") << "WARNING" << int(QtWarningMsg);
    QTest::newRow("critical") << "Critical" << int(QtCriticalMsg);
    // Only debug, info, warning and critical are accepted; other names and an empty one write
    // nothing from the handler.
    QTest::newRow("fatal is no level") << "fatal" << -1;
    QTest::newRow("error is no level") << "error" << -1;
    QTest::newRow("none") << "" << -1;
}

void tst_RecordHandlers::logLevels()
{
    QFETCH(QString, level);
    QFETCH(int, type);
    kandril::KandrilQueueBrocker broker;
    auto *handler = new kandril::LogEventHandler;
    broker.subscribe(handler->topic(), handler);
    MessageCapture log("kandril");
    // Clearing drops anything captured before the publish, so only the lines it causes are
    // counted.
    log.clear();
    // The broker's own line goes first; the handler adds only the page's text.
    broker.publish(Message(
        constants::LOG, {{"level", level}, {"message", "the page says \"hi\"\n[forged] line"}}));
    QList<velkaron::test::CapturedMessage> written = log.messages();
    QVERIFY(!written.isEmpty());
    // The broker logs the whole message first, as a JSON object, before any handler runs.
    QVERIFY(written.takeFirst().text.startsWith("QJsonObject("));
    if (type < 0) {
        QCOMPARE(written.size(), 0);
        return;
    }
    QCOMPARE(written.size(), 1);
    QCOMPARE(int(written.at(0).type), type);
    QCOMPARE(written.at(0).category, QStringLiteral("kandril"));
    // The page's text arrives quoted, with its quotes and line break escaped, so the forged part
    // stays inside one log line.
    QCOMPARE(written.at(0).text, QStringLiteral("\"the page says \\\"hi\\\"\\n[forged] line\""));
}

VELKARON_TEST_MAIN(tst_RecordHandlers)
#include "tst_recordhandlers.moc"
