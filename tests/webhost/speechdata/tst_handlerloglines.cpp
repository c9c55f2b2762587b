#include "dialoguerobot.h"
#include "kandrilconstants.h"
#include "logeventhandler.h"
#include "messagecapture.h"
#include "printhandler.h"
#include "repliceventhandler.h"
#include "statisticeventhandler.h"

#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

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
        // The text as far as the logger keeps a message.
        QCOMPARE(pageLine->text.count(QStringLiteral("a line of the page")),
            text.left(65536).count(QStringLiteral("a line of the page")));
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

QTEST_MAIN(tst_HandlerLogLines)
#include "tst_handlerloglines.moc"
