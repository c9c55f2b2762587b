/*
 * Tests the host widget's default handler set, which defaultHandlers builds from a plugin and a
 * dialogue module on a page bench and may rebuild any number of times. The tests check the outcome
 * through the broker's per-topic handler counts, the captured "kandril" log, the messages the page
 * records and signal spies on the question handlers. Each test gets a fresh log capture from init,
 * which cleanup drops, so message counts start at zero per test. The eventAndAnswer helper runs
 * one host event and one page answer and counts what reached the page and the module.
 */
#include "dialogquestionhandler.h"
#include "kandrilconstants.h"
#include "kandrilquestionhandler.h"
#include "messagecapture.h"
#include "messagehandler.h"
#include "pagebench.h"
#include "robotbench.h"
#include "statisticeventhandler.h"
#include "webenginetestmain.h"

#include <qtvelkaron/locations.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using kandril::KandrilQuestionHandler;
using kandril::Message;
namespace constants = kandril::constants;
using velkaron::test::MessageCapture;
using velkaron::test::ModuleBench;
using velkaron::test::PageBench;
using velkaron::test::PluginBench;

namespace {

// A host's own handler that counts its calls and its destruction.
class CountedHandler : public kandril::MessageHandler
{
public:
    // Only the pointers are kept, so both counters must outlive the handler: the destructor writes
    // through one of them whenever the widget deletes it.
    CountedHandler(int *calls, int *destroyed)
        : m_calls(calls)
        , m_destroyed(destroyed)
    { }
    // Lets a test see exactly when the widget deletes a host's own handler, for example on the
    // next defaultHandlers call.
    ~CountedHandler() override { ++*m_destroyed; }
    // Counts every delivered message and ignores its content.
    void handle(Message) override { ++*m_calls; }

private:
    int *m_calls;
    int *m_destroyed;
};

// The request topics of the default set, in the order their handlers are subscribed.
const QStringList defaultTopics {constants::SAY, constants::GET_REPLICA, constants::PRINT_STATE,
    constants::PRINT, constants::LOG, constants::STATISTIC, constants::ABORT_ROBOT_REPLIC,
    constants::INTERACTION_CONTROL, constants::GET_ENVIRONMENT, constants::SETTINGS_GET,
    constants::DRIVE_CONTROL, constants::SCRIPTS_CONTROL, constants::SOUND_PROPERTIES,
    constants::SET_LANGUAGE, constants::PLAY_EXTERNAL, constants::FACE_RECOGNIZE_CONTROL,
    constants::GENERAL_TOUCH, constants::DATABASE_USER_REQUEST, constants::DISPENSE,
    constants::SIP_CONTROL, constants::SCANNER_PASSPORT_REQUEST,
    constants::SCANNER_DOCUMENT_REQUEST, constants::PAYMENT_TERMINAL_REQUEST,
    constants::RECORD_AUDIO_REQUEST, constants::MAIL_SENDER_REQUEST,
    constants::OPERATOR_CALL_REQUEST, constants::KEYBOARD_CONTROL_REQUEST,
    constants::CAMERA_CONTROL_REQUEST, constants::FILESYSTEM_CONTROL_REQUEST};

// The host widget, the running application's plugin and the dialogue module.
struct Host
{
    // Hands the widget raw pointers from the benches, which keep holding the plugin and the
    // module.
    void defaultHandlers()
    {
        page.widget.defaultHandlers(robot.plugin.get(), dialogue.module.get());
    }

    // Members are destroyed in reverse order of declaration, so the dialogue module and the plugin
    // go before the page and its widget.
    PageBench page;
    PluginBench robot;
    ModuleBench dialogue;
};

} // namespace

/*
 * The default handler set of the host widget, built and rebuilt on a real page with the real
 * dialogue module: one forward per event and one answer per page answer however often it is
 * built, the host's own handlers, the replica context, the question handler in the module,
 * and bad calls.
 */
class tst_DefaultHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void repeatedCallsForwardAndAnswerOnce();
    void everyTopicHasOneHandler_data();
    void everyTopicHasOneHandler();
    void statisticsInTheFoldersOfThePeriod_data();
    void statisticsInTheFoldersOfThePeriod();
    void hostHandlersLastUntilTheNextCall();
    void aSecondPluginKeepsTheContext();
    void handlersAreDeletedOnlyWhenThereAreSome();
    void theModuleAsksThroughTheNewestHandler();
    void nullArgumentsChangeNothing_data();
    void nullArgumentsChangeNothing();
    void rebuiltFromInsideAHandler();
    void widgetDestroyedBeforeTheModule();

private:
    // A host event and a page answer: how often the page and the module got each.
    void eventAndAnswer(PageBench &page, int *forwarded, int *answered);

    // Recreated for each test in init, so counts and warnings only cover the running test.
    std::unique_ptr<MessageCapture> m_log;
};

void tst_DefaultHandlers::initTestCase()
{
    // Turns on the debug output of the kandril category, so the debug messages the tests count are
    // emitted and can be captured.
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
}

void tst_DefaultHandlers::init()
{
    m_log = std::make_unique<MessageCapture>("kandril");
}

void tst_DefaultHandlers::cleanup()
{
    m_log.reset();
}

void tst_DefaultHandlers::eventAndAnswer(PageBench &page, int *forwarded, int *answered)
{
    // Clears earlier traffic, so received() below holds only what this round sends to the page.
    page.page.clearRecord();
    // The host event; its forwarder, if subscribed, sends one USER_LOST message to the page.
    page.widget.lostUser();
    // The module notes every final result it takes, before it decides what to do with it.
    MessageCapture moduleLog("default");
    // The page answers as if the visitor said "Да"; waiting for the call's return makes sure it
    // was dispatched before anything is counted.
    const int call
        = page.page.send(QJsonObject {{"type", constants::QUESTION_ANSWER}, {"text", "Да"}});
    QVERIFY(page.page.waitForReturn(call));
    *forwarded = 0;
    // Counts USER_LOST messages only, so other page traffic does not affect the forward count.
    for (const QJsonObject &message : page.page.received()) {
        if (message.value("type").toString() == constants::USER_LOST)
            ++*forwarded;
    }
    *answered = moduleLog.texts().filter(QStringLiteral(">>> ASR result 'Да';")).size();
}

// Before any build nothing is subscribed, so both counts are 0; after each of three builds they
// must be exactly 1, which shows that a rebuild replaces the old handlers instead of adding to
// them.
void tst_DefaultHandlers::repeatedCallsForwardAndAnswerOnce()
{
    Host host;
    QVERIFY(host.page.open());
    int forwarded = -1;
    int answered = -1;
    eventAndAnswer(host.page, &forwarded, &answered);
    QCOMPARE(forwarded, 0);
    QCOMPARE(answered, 0);

    for (int call = 1; call <= 3; ++call) {
        host.defaultHandlers();
        eventAndAnswer(host.page, &forwarded, &answered);
        QCOMPARE(forwarded, 1);
        QCOMPARE(answered, 1);
        QCOMPARE(host.page.widget.brocker()->handlerCount(constants::USER_LOST), 1);
        QCOMPARE(host.page.widget.brocker()->handlerCount(constants::QUESTION_ANSWER), 1);
    }
    // Taken as the visitor's words.
    QVERIFY(!host.dialogue.queries().isEmpty());
    // The first query the module received is the page's answer text.
    QCOMPARE(host.dialogue.queries().first(), QStringLiteral("Да"));
}

void tst_DefaultHandlers::everyTopicHasOneHandler_data()
{
    QTest::addColumn<int>("calls");
    QTest::newRow("one call") << 1;
    QTest::newRow("two calls") << 2;
}

void tst_DefaultHandlers::everyTopicHasOneHandler()
{
    QFETCH(int, calls);
    Host host;
    // Runs calls - 1 times: the "two calls" row builds once before the measured build, the "one
    // call" row not at all.
    for (int call = 1; call < calls; ++call)
        host.defaultHandlers();
    // Drops the earlier build's messages, so only the last build's subscriptions are examined.
    m_log->clear();
    host.defaultHandlers();

    // Keeps the topic list from drifting away from the count it is meant to have.
    QCOMPARE(defaultTopics.size(), 29);
    for (const QString &topic : defaultTopics)
        QVERIFY2(host.page.widget.brocker()->handlerCount(topic) == 1, qPrintable(topic));
    // Subscribed one after the other in this order.
    const QStringList subscribed = m_log->texts().filter(QStringLiteral("Subsctribe"));
    QStringList expected;
    for (const QString &topic : defaultTopics)
        expected << QStringLiteral("Subsctribe default handler \"%1\"").arg(topic);
    // Other "Subsctribe" messages may come first, so the expected run is compared as one
    // contiguous slice starting at the first expected line.
    const int first = subscribed.indexOf(expected.first());
    QVERIFY2(first >= 0, qPrintable(subscribed.join('\n')));
    QCOMPARE(subscribed.mid(first, expected.size()), expected);
}

void tst_DefaultHandlers::statisticsInTheFoldersOfThePeriod_data()
{
    QTest::addColumn<QString>("period");
    QTest::newRow("year") << "year";
    QTest::newRow("month") << "month";
    QTest::newRow("week") << "week";
    QTest::newRow("none: a day") << "";
}

void tst_DefaultHandlers::statisticsInTheFoldersOfThePeriod()
{
    QFETCH(QString, period);
    // Starts from an empty statistic folder, so the listing below only shows folders written by
    // this test.
    const QString base = Locations::path(Locations::AppHome) + QStringLiteral("/statistic/");
    QDir(base).removeRecursively();
    Host host;
    host.defaultHandlers();
    const auto record = [&] {
        host.page.widget.brocker()->publish(
            Message(constants::STATISTIC, {{"topic", "visits"}, {"data", "a;b\n"}}));
    };
    // Taken when the set is built: the set of now keeps a folder a day.
    host.page.widget.setStatisticPeriodicity(period);
    // Written by the set built before the periodicity was changed, so it lands in the one-day
    // folder; the record after the rebuild lands in the period's folder.
    record();
    host.defaultHandlers();
    record();

    const QDate today = QDate::currentDate();
    const QString day = kandril::StatisticEventHandler::periodFolder(QString(), today);
    const QString folder = kandril::StatisticEventHandler::periodFolder(period, today);
    // With an empty period both names are the same day folder and removeDuplicates leaves one
    // entry; that folder's file then holds both records, "a;b\na;b\n", while a period folder holds
    // only the second.
    QStringList expected {day, folder};
    expected.removeDuplicates();
    expected.sort();
    // The expected list was sorted to match the listing's name order.
    QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
    QFile file(base + folder + QStringLiteral("/visits.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(period.isEmpty() ? "a;b\na;b\n" : "a;b\n"));
}

void tst_DefaultHandlers::hostHandlersLastUntilTheNextCall()
{
    int beforeCalls = 0;
    int beforeDestroyed = 0;
    int afterCalls = 0;
    int afterDestroyed = 0;
    Host host;
    // The widget takes the raw pointer; the next defaultHandlers call deletes it, so the destroyed
    // count becomes 1.
    host.page.widget.registerEventHandler(
        constants::USER_LOST, new CountedHandler(&beforeCalls, &beforeDestroyed));
    host.defaultHandlers();
    QCOMPARE(beforeDestroyed, 1);

    host.page.widget.registerEventHandler(
        constants::USER_LOST, new CountedHandler(&afterCalls, &afterDestroyed));
    // Only the handler registered after the build is called; the deleted one is not.
    host.page.widget.lostUser();
    QCOMPARE(afterCalls, 1);
    QCOMPARE(beforeCalls, 0);
    // Beside the forwarder.
    QCOMPARE(host.page.widget.brocker()->handlerCount(constants::USER_LOST), 2);

    // Each build deletes the host handlers registered since the previous one, so the later handler
    // also goes and the next event no longer reaches it.
    host.defaultHandlers();
    QCOMPARE(afterDestroyed, 1);
    host.page.widget.lostUser();
    QCOMPARE(afterCalls, 1);
}

void tst_DefaultHandlers::aSecondPluginKeepsTheContext()
{
    PageBench page;
    PluginBench first;
    PluginBench second;
    ModuleBench dialogue;
    page.widget.defaultHandlers(first.plugin.get(), dialogue.module.get());
    // Held as a raw pointer; it stays valid because later calls keep the same context object.
    kandril::ReplicContext *context = page.widget.state().context.get();
    context->putMacrosValue(QStringLiteral("name"), QStringLiteral("Ада"));

    // A call with another plugin while the first still exists keeps the first plugin on the
    // context.
    page.widget.defaultHandlers(second.plugin.get(), dialogue.module.get());
    QCOMPARE(page.widget.state().context.get(), context);
    QCOMPARE(context->plugin(), first.plugin.get());
    // Cleared by the call, on the first plugin's replacer.
    QCOMPARE(
        first.replacerCalls(), QStringList({"putMacrosValue name Ада", "removeMacrosValue name"}));
    context->putMacrosValue(QStringLiteral("hall"), QStringLiteral("3"));
    QCOMPARE(first.replacerCalls().last(), QStringLiteral("putMacrosValue hall 3"));
    QVERIFY(second.replacerCalls().isEmpty());

    // Once the first plugin is gone the next call hands the context its plugin.
    first.plugin.reset();
    page.widget.defaultHandlers(second.plugin.get(), dialogue.module.get());
    QCOMPARE(page.widget.state().context.get(), context);
    QCOMPARE(context->plugin(), second.plugin.get());
    // The macro put after the first rebuild is cleared through the second plugin's replacer, which
    // had recorded nothing before.
    QCOMPARE(second.replacerCalls(), QStringList({"removeMacrosValue hall"}));
}

void tst_DefaultHandlers::handlersAreDeletedOnlyWhenThereAreSome()
{
    Host host;
    host.defaultHandlers();
    // The first build has no handlers to delete and logs nothing; only the second build logs the
    // deletion, exactly once.
    QCOMPARE(m_log->count(QStringLiteral("Delete handlers")), 0);
    host.defaultHandlers();
    QCOMPARE(m_log->count(QStringLiteral("Delete handlers")), 1);
}

void tst_DefaultHandlers::theModuleAsksThroughTheNewestHandler()
{
    Host host;
    QVERIFY(host.page.open());
    host.defaultHandlers();
    // The handler the build installs into the module is a child of the widget, so the widget
    // decides its lifetime.
    auto *first = qobject_cast<KandrilQuestionHandler *>(host.dialogue.module->questionHandler());
    QVERIFY(first);
    QCOMPARE(first->parent(), static_cast<QObject *>(&host.page.widget));
    host.defaultHandlers();
    auto *second = qobject_cast<KandrilQuestionHandler *>(host.dialogue.module->questionHandler());
    QVERIFY(second && second != first);
    // The replaced one stays until the widget goes, without answers.
    QCOMPARE(host.page.widget.findChildren<KandrilQuestionHandler *>().size(), 2);
    QSignalSpy firstAnswers(first, &QuestionHandler::hasAnswer);
    QSignalSpy secondAnswers(second, &QuestionHandler::hasAnswer);

    // The question is asked through the newest handler, the one the module now holds.
    second->setQuestion(QStringLiteral("Ещё вопрос?"), {"Да"}, false);
    host.page.page.clearRecord();
    // Stopping the module withdraws the question it asked through the host.page.
    host.dialogue.module->stop();
    QVERIFY(host.page.page.waitForReceived(1));
    QCOMPARE(
        host.page.page.received().first().value("type").toString(), constants::QUESTION_CANCEL);

    // The page's answer reaches only the newest handler; the replaced one gets no answer.
    const int call
        = host.page.page.send(QJsonObject {{"type", constants::QUESTION_ANSWER}, {"text", "Да"}});
    QVERIFY(host.page.page.waitForReturn(call));
    QCOMPARE(secondAnswers.size(), 1);
    QCOMPARE(firstAnswers.size(), 0);
}

void tst_DefaultHandlers::nullArgumentsChangeNothing_data()
{
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("module");
    QTest::newRow("no plugin") << false << true;
    QTest::newRow("no dialogue module") << true << false;
    QTest::newRow("neither") << false << false;
}

void tst_DefaultHandlers::nullArgumentsChangeNothing()
{
    QFETCH(bool, plugin);
    QFETCH(bool, module);
    // Before the widget: the broker's handler counts into them as it goes.
    int calls = 0;
    int destroyed = 0;
    Host host;
    host.page.widget.registerEventHandler(
        constants::USER_LOST, new CountedHandler(&calls, &destroyed));
    // Remembered to prove that a refused call leaves the module's question handler as it was.
    QuestionHandler *installed = host.dialogue.module->questionHandler();

    host.page.widget.defaultHandlers(
        plugin ? host.robot.plugin.get() : nullptr, module ? host.dialogue.module.get() : nullptr);
    // Each of the three rows must give exactly one warning, and that warning names
    // defaultHandlers.
    QCOMPARE(m_log->warnings().size(), 1);
    QVERIFY2(m_log->warnings().first().contains("defaultHandlers"),
        qPrintable(m_log->warnings().first()));
    // Nothing was torn down or built: the host handler still exists and still serves, no context
    // was made and no question handler was created.
    QCOMPARE(destroyed, 0);
    QVERIFY(!host.page.widget.state().context);
    QVERIFY(host.page.widget.findChildren<KandrilQuestionHandler *>().isEmpty());
    QCOMPARE(host.dialogue.module->questionHandler(), installed);
    host.page.widget.lostUser();
    QCOMPARE(calls, 1);
}

void tst_DefaultHandlers::rebuiltFromInsideAHandler()
{
    Host host;
    QVERIFY(host.page.open());
    host.defaultHandlers();
    int rebuilds = 0;
    // The handler rebuilds the whole set while the broker is still dispatching to it.
    host.page.widget.registerEventHandler(constants::CUSTOM_EVENT_JS, [&](Message) {
        ++rebuilds;
        host.defaultHandlers();
        // The new set serves at once, within the dispatch that rebuilt it.
        host.page.widget.customEvent({{"rebuilt", true}});
    });
    const int call = host.page.page.send(QJsonObject {{"type", constants::CUSTOM_EVENT_JS}});
    QVERIFY(host.page.page.waitForReturn(call));
    // The handler ran once, and the page got only the message sent from inside it.
    QCOMPARE(rebuilds, 1);
    QCOMPARE(host.page.page.received().size(), 1);
    QCOMPARE(host.page.page.received().first().value("rebuilt"), QJsonValue(true));

    int forwarded = -1;
    int answered = -1;
    eventAndAnswer(host.page, &forwarded, &answered);
    QCOMPARE(forwarded, 1);
    QCOMPARE(answered, 1);
    // The rebuild dropped the handler that triggered it, while the new set still forwards and
    // answers once each.
    QCOMPARE(host.page.widget.brocker()->handlerCount(constants::CUSTOM_EVENT_JS), 0);
}

void tst_DefaultHandlers::widgetDestroyedBeforeTheModule()
{
    // The module bench is placed under this window, where its own dialog handler is later found.
    QWidget window;
    ModuleBench dialogue(&window);
    PluginBench robot;
    auto page = std::make_unique<PageBench>();
    page->widget.defaultHandlers(robot.plugin.get(), dialogue.module.get());
    QVERIFY(qobject_cast<KandrilQuestionHandler *>(dialogue.module->questionHandler()));
    // Destroys the page and its widget while the module lives on; the module must not keep the
    // widget's deleted question handler.
    page.reset();

    // The module asks on screen again, through its own dialog.
    auto *handler = qobject_cast<DialogQuestionHandler *>(dialogue.module->questionHandler());
    QVERIFY(handler);
    QCOMPARE(handler, window.findChild<DialogQuestionHandler *>());
    handler->setQuestion(QStringLiteral("Вы здесь?"), {"Да", "Нет"}, false);
    // The dialog is busy once a question is set, and stopping the module withdraws it.
    QVERIFY(handler->inWork());
    dialogue.module->stop();
    QVERIFY(!handler->inWork());
}

VELKARON_WEBENGINE_TEST_MAIN(tst_DefaultHandlers, [] {})

#include "tst_defaulthandlers.moc"
