#include "kandrilmessagehandler.h"
#include "kandrilproxy.h"
#include "kandrilqueuebrocker.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "robotbench.h"
#include "webenginetestmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::PageBench;
using velkaron::test::PluginBench;

namespace {

// The guide's sections of the two directions; a topic is named in double quotes or backticks.
const QString pageSends = QStringLiteral("## Topics a page sends");
const QString robotSends = QStringLiteral("## Topics the robot sends to the page");

// The topics subscribed while the capture recorded, in order, once per subscription.
QStringList subscribedTopics(const MessageCapture &log)
{
    static const QRegularExpression line(QStringLiteral("^Subsctribe default handler \"(.*)\"$"));
    QStringList topics;
    for (const QString &text : log.texts()) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            topics << match.captured(1);
    }
    return topics;
}

// From the heading's line to the next heading of its level.
QString section(const QString &guide, const QString &heading)
{
    const QStringList lines = guide.split(QLatin1Char('\n'));
    const int first = lines.indexOf(heading);
    if (first < 0)
        return QString();
    QStringList body;
    for (int i = first + 1; i < lines.size() && !lines.at(i).startsWith(QLatin1String("## ")); ++i)
        body << lines.at(i);
    return body.join(QLatin1Char('\n'));
}

} // namespace

/*
 * The guide for page authors, docs/web-applications.md, against the host as it is built: each
 * topic the default handler set serves for the page (the topic handlers and the page's answers
 * to questions) is named among the topics a page sends, and each topic the forwarder sends to
 * the page among the topics the robot sends. The topics come from the running code, so a topic
 * added to either without a word in the guide fails here.
 */
class tst_PageGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everyTopicInItsSection_data();
    void everyTopicInItsSection();

private:
    QString m_guide;
    QStringList m_requests;
    QStringList m_pageBound;
};

void tst_PageGuide::initTestCase()
{
    QFile guide(qEnvironmentVariable("VELKARON_TEST_SOURCE_DIR")
        + QStringLiteral("/docs/web-applications.md"));
    QVERIFY2(guide.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(guide.fileName()));
    m_guide = QString::fromUtf8(guide.readAll());

    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
    {
        MessageCapture log("kandril");
        kandril::KandrilQueueBrocker broker;
        kandril::KandrilProxy proxy(&broker);
        new kandril::KandrilMessageHandler(&proxy);
        m_pageBound = subscribedTopics(log);
    }
    {
        MessageCapture log("kandril");
        PageBench page;
        PluginBench robot;
        ModuleBench dialogue;
        page.widget.defaultHandlers(robot.plugin.get(), dialogue.module.get());
        m_requests = subscribedTopics(log);
    }
    QVERIFY2(!m_pageBound.isEmpty(), "the forwarder subscribed nothing the log showed");
    // What the set subscribes besides the forwarder's topics serves the page's messages.
    for (const QString &topic : qAsConst(m_pageBound))
        QVERIFY2(m_requests.removeOne(topic), qPrintable(topic + QStringLiteral(" not forwarded")));
    QVERIFY2(!m_requests.isEmpty(), "the default set subscribed nothing besides the forwarder");
}

void tst_PageGuide::everyTopicInItsSection_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("topic");
    for (const QString &topic : qAsConst(m_requests))
        QTest::newRow(qPrintable(QStringLiteral("page sends ") + topic)) << pageSends << topic;
    for (const QString &topic : qAsConst(m_pageBound))
        QTest::newRow(qPrintable(QStringLiteral("robot sends ") + topic)) << robotSends << topic;
}

void tst_PageGuide::everyTopicInItsSection()
{
    QFETCH(QString, heading);
    QFETCH(QString, topic);
    const QString text = section(m_guide, heading);
    QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("no section \"%1\"").arg(heading)));
    QVERIFY2(text.contains(QLatin1Char('"') + topic + QLatin1Char('"'))
            || text.contains(QLatin1Char('`') + topic + QLatin1Char('`')),
        qPrintable(QStringLiteral("\"%1\" does not name %2").arg(heading, topic)));
}

VELKARON_WEBENGINE_TEST_MAIN(tst_PageGuide, [] {})

#include "tst_pageguide.moc"
