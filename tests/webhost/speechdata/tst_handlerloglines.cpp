#include "childprocess.h"
#include "dialoguerobot.h"
#include "kandrilconstants.h"
#include "logeventhandler.h"
#include "logger.h"
#include "messagecapture.h"
#include "printhandler.h"
#include "repliceventhandler.h"
#include "statisticeventhandler.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::CapturedMessage;
using velkaron::test::DialogueRobot;
using velkaron::test::MessageCapture;

namespace {

// A page's text of 24.9 MB, its lines ended by line feeds.
const int textSize = 24900000;

QString pageText()
{
    const QString line = QStringLiteral("a line of the page\n");
    return line.repeated(textSize / line.size() + 1).left(textSize);
}

QString described(const QList<CapturedMessage> &messages)
{
    QStringList lines;
    for (const CapturedMessage &message : messages)
        lines << QStringLiteral("%1 characters: %2")
                     .arg(message.text.size())
                     .arg(message.text.left(300));
    return lines.join('\n');
}

// What the logger keeps of a message's text, in UTF-16 units.
const int messageBound = 64 * 1024;
// A page's text of 5 MiB.
const int longText = 5 * 1024 * 1024;

// How a page's text of the given length ends its line when it is cut: its length.
QString lengthOf(int size)
{
    return QStringLiteral("... (%1 characters)\"").arg(size);
}

// What a cut text keeps between its opening quote and its length: as many pieces as fit.
QString keptPieces(const QString &piece, int size)
{
    return piece.repeated((messageBound - 1 - lengthOf(size).size()) / piece.size());
}

// A text a page logs and its text on the log line, as the logger writes it.
struct PageText
{
    const char *name;
    std::function<QString()> text;
    QString written;
};

QVector<PageText> pageTexts()
{
    const auto repeated = [](const QString &piece, int size) {
        return [piece, size] { return piece.repeated(size / piece.size()); };
    };
    const QString x = QStringLiteral("x");
    const QString emoji = QStringLiteral("\U0001F600");
    const QString whole(messageBound - 2, QLatin1Char('x'));
    return {
        {"5 MiB of letters", repeated(x, longText),
            '"' + keptPieces(x, longText) + lengthOf(longText)},
        {"5 MiB of line feeds", repeated(QStringLiteral("\n"), longText),
            '"' + keptPieces(QStringLiteral("\\n"), longText) + lengthOf(longText)},
        {"5 MiB of Cyrillic", repeated(QStringLiteral("ё"), longText),
            '"' + keptPieces(QStringLiteral("ё"), longText) + lengthOf(longText)},
        {"5 MiB of quotes", repeated(QStringLiteral("\""), longText),
            '"' + keptPieces(QStringLiteral("\\\""), longText) + lengthOf(longText)},
        {"5 MiB of line separators", repeated(QString(QChar(0x2028)), longText),
            '"' + keptPieces(QStringLiteral("\\u2028"), longText) + lengthOf(longText)},
        // A character beyond U+FFFF counts two, as in the page's own length.
        {"5 MiB of characters beyond U+FFFF", repeated(emoji, longText),
            '"' + keptPieces(emoji, longText) + lengthOf(longText)},
        {"a line feed whose escape would end past the cut",
            [] {
                const int before = messageBound - 1 - lengthOf(longText).size() - 1;
                return QString(before, QLatin1Char('x')) + QLatin1Char('\n')
                    + QString(longText - before - 1, QLatin1Char('x'));
            },
            '"' + QString(messageBound - 1 - lengthOf(longText).size() - 1, QLatin1Char('x'))
                + lengthOf(longText)},
        {"a text whose quoted form fills the bound", [whole] { return whole; }, '"' + whole + '"'},
        {"one letter more", [whole] { return whole + QLatin1Char('x'); },
            '"' + keptPieces(x, whole.size() + 1) + lengthOf(whole.size() + 1)},
    };
}

} // namespace

// Logs the texts of pageTexts() through the "system.log" handler, at info, with the robot's
// logger.
VELKARON_TEST_CHILD(pageTextsThroughTheLogger)
{
    QCoreApplication app(argc, argv);
    Logger::init();
    kandril::LogEventHandler handler;
    for (const PageText &text : pageTexts())
        handler.handle(Message(constants::LOG, {{"level", "info"}, {"message", text.text()}}));
    return 0;
}

/*
 * A page's largest texts through the handlers that take text, with the "kandril" debug lines
 * on, as they are by default: the broker's line and the handler's carry the text's first
 * characters and its length and name the topic, and no line the message causes comes near
 * the logger's cut. The handlers still get the whole text.
 */
class tst_HandlerLogLines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeTextsGiveBoundedLines_data();
    void largeTextsGiveBoundedLines();
    void longPageTextsKeepTheirLength_data();
    void longPageTextsKeepTheirLength();

private:
    // The robot's log file of the "kandril" category written by the child, one entry a line.
    QList<QByteArray> m_pageTextLines;
};

void tst_HandlerLogLines::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
}

void tst_HandlerLogLines::largeTextsGiveBoundedLines_data()
{
    QTest::addColumn<QString>("topic");
    // The attribute that carries the text; the others.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("others");
    // The start of the handler's own line with the message, empty for none.
    QTest::addColumn<QString>("handlerLine");

    QTest::newRow("system.log") << constants::LOG << "message" << QVariantMap {{"level", "info"}}
                                << QString();
    QTest::newRow("dialog.say") << constants::SAY << "text" << QVariantMap()
                                << "ReplicEventHandler QJsonObject(";
    QTest::newRow("printer.print") << constants::PRINT << "data" << QVariantMap() << QString();
    QTest::newRow("system.statistic")
        << constants::STATISTIC << "data" << QVariantMap {{"topic", "visits"}} << QString();
}

void tst_HandlerLogLines::largeTextsGiveBoundedLines()
{
    QFETCH(QString, topic);
    QFETCH(QString, key);
    QFETCH(QVariantMap, others);
    QFETCH(QString, handlerLine);

    QTemporaryDir statistics;
    DialogueRobot robot;
    robot.broker.add(new kandril::LogEventHandler);
    robot.broker.add(new kandril::ReplicEventHandler(&robot.context, &robot.plugin, &robot.module));
    robot.broker.add(new kandril::PrintHandler(&robot.plugin, robot.broker.get()));
    robot.broker.add(new kandril::StatisticEventHandler(statistics.path()));
    robot.broker.record(constants::PRINT_NO_PRINTER);
    robot.broker.record(constants::PRINT_ERROR);
    robot.host.speech().calls().clear();

    const QString text = pageText();
    QVariantMap attributes = others;
    attributes.insert(key, text);
    MessageCapture log;
    robot.broker.request(topic, attributes);
    if (topic == constants::PRINT)
        QVERIFY(robot.broker.waitForCount(1, 120000));

    const QList<CapturedMessage> written = log.messages();
    // But for the page's own log text, which keeps what the logger keeps of a message.
    for (const CapturedMessage &message : written) {
        QVERIFY2(message.text.size() < (message.type == QtInfoMsg ? 80 : 16) * 1024,
            qPrintable(described(written)));
    }
    const QString named = QStringLiteral("\"type\":\"%1\"").arg(topic);
    const QString counted = QStringLiteral("... (%1 characters)").arg(textSize);
    const QString start = QStringLiteral("a line of the page\\na line of the page\\n");
    const auto lines = [&](const QString &lineStart) {
        return std::count_if(written.cbegin(), written.cend(), [&](const CapturedMessage &message) {
            return message.category == QLatin1String("kandril")
                && message.text.startsWith(lineStart) && message.text.contains(named)
                && message.text.contains(QStringLiteral("\"%1\":\"%2").arg(key, start))
                && message.text.contains(counted);
        });
    };
    QVERIFY2(lines(QStringLiteral("QJsonObject(")) == 1, qPrintable(described(written)));
    if (!handlerLine.isEmpty())
        QVERIFY2(lines(handlerLine) == 1, qPrintable(described(written)));

    if (topic == constants::LOG) {
        const auto pageLine = std::find_if(written.cbegin(), written.cend(),
            [](const CapturedMessage &message) { return message.type == QtInfoMsg; });
        QVERIFY(pageLine != written.cend());
        QCOMPARE(pageLine->category, QStringLiteral("kandril"));
        QVERIFY2(pageLine->text.startsWith('"' + start) && pageLine->text.endsWith(counted + '"'),
            qPrintable(pageLine->text.left(300)));
        // The text as far as the logger keeps a message, its length included; its largest
        // escape, "\n", takes two units.
        QVERIFY2(pageLine->text.size() <= messageBound && pageLine->text.size() >= messageBound - 1,
            qPrintable(QString::number(pageLine->text.size())));
    } else if (topic == constants::SAY) {
        const QList<QVariantList> spoken
            = robot.host.speech().calls().every(QStringLiteral("start"));
        QCOMPARE(spoken.size(), 1);
        QVERIFY(spoken.first().value(0).toString() == text);
    } else if (topic == constants::STATISTIC) {
        QFile file(statistics.filePath(
            kandril::StatisticEventHandler::periodFolder(QString(), QDate::currentDate())
            + "/visits.csv"));
        QCOMPARE(file.size(), qint64(textSize));
    }
}

void tst_HandlerLogLines::longPageTextsKeepTheirLength_data()
{
    QTest::addColumn<int>("row");
    const QVector<PageText> texts = pageTexts();
    for (int row = 0; row < texts.size(); ++row)
        QTest::newRow(texts.at(row).name) << row;
}

// A page's text, whatever its escapes, is written by the robot's logger as its first
// characters and its length, all within what the logger keeps of a message: the logger never
// cuts it, so the line always names the text's length. A text whose quoted form fits is
// written whole.
void tst_HandlerLogLines::longPageTextsKeepTheirLength()
{
    QFETCH(int, row);
    if (m_pageTextLines.isEmpty()) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(".config"));
        const velkaron::test::ChildResult result = velkaron::test::runChild(
            QStringLiteral("pageTextsThroughTheLogger"), {}, environment);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        // Named after the child's program name.
        const QDir day(QStringLiteral("%1/.velkaron/log/%2")
                           .arg(home.path(), QDate::currentDate().toString("yyyy-MM-dd")));
        const QStringList files = day.entryList({QStringLiteral("*.kandril.log")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(day.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_pageTextLines = file.readAll().split('\n');
        QCOMPARE(m_pageTextLines.takeLast(), QByteArray());
    }
    const QVector<PageText> texts = pageTexts();
    QCOMPARE(m_pageTextLines.size(), texts.size());
    const QString line = QString::fromUtf8(m_pageTextLines.at(row));
    QVERIFY2(line.startsWith("[kandril][INFO] "), qPrintable(line.left(100)));
    QVERIFY2(!line.contains("more characters cut]"), qPrintable(line.right(200)));
    // The stamp ends in ": ", the source information starts with " (".
    const int start = line.indexOf(QStringLiteral(": \"")) + 2;
    const int end = line.lastIndexOf(QStringLiteral("\" (")) + 1;
    const QString written = line.mid(start, end - start);
    const QString expected = texts.at(row).written;
    QVERIFY(expected.size() <= messageBound);
    QVERIFY2(written == expected,
        qPrintable(QStringLiteral("%1 units ending %2, not %3 ending %4")
                       .arg(written.size())
                       .arg(written.right(60))
                       .arg(expected.size())
                       .arg(expected.right(60))));
}

VELKARON_TEST_MAIN(tst_HandlerLogLines)
#include "tst_handlerloglines.moc"
