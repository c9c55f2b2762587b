#include "kandrilconstants.h"
#include "kandrilquestionhandler.h"
#include "messagecapture.h"
#include "pagebench.h"
#include "recordingbroker.h"
#include "robotbench.h"
#include "warningfreetest.h"
#include "webenginetestmain.h"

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
using velkaron::test::RecordingBroker;

namespace {

// The page question handler on a broker that records what the handler publishes for the page.
class QuestionBench
{
public:
    QuestionBench()
        : handler(std::make_unique<KandrilQuestionHandler>(broker.get()))
        , answers(handler.get(), &QuestionHandler::hasAnswer)
    { }

    RecordingBroker broker {{constants::QUESTION_NEW, constants::QUESTION_CANCEL}};
    std::unique_ptr<KandrilQuestionHandler> handler;
    QSignalSpy answers;
};

} // namespace

// The question handler of web applications: questions out to the page, answers back to the
// dialogue engine; through the broker, then both ways through a real page and the real
// dialogue module.
class tst_KandrilQuestionHandler : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void questionGoesOutWhateverTheThirdArgument_data();
    void questionGoesOutWhateverTheThirdArgument();
    void onlyAnOpenQuestionIsCancelled();
    void everyPageAnswerIsPassedOnWithAFreshId_data();
    void everyPageAnswerIsPassedOnWithAFreshId();
    void answerWithoutAQuestionStillPasses();
    void subscriptionOutlivingTheHandlerDoesNothing();
    void withoutABrokerItAsksNothing();
    void bothWaysThroughAPageAndTheModule();
};

void tst_KandrilQuestionHandler::questionGoesOutWhateverTheThirdArgument_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("few");
    QTest::newRow("two answers, one to choose") << QStringList {"Да", "Нет"} << false;
    QTest::newRow("two answers, several to choose") << QStringList {"Да", "Нет"} << true;
    QTest::newRow("no answers") << QStringList() << false;
}

void tst_KandrilQuestionHandler::questionGoesOutWhateverTheThirdArgument()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, few);
    QuestionBench bench;
    QVERIFY(!bench.handler->inWork());
    bench.handler->setQuestion(QStringLiteral("Вам понравилось?"), answers, few);
    QVERIFY(bench.handler->inWork());
    QCOMPARE(bench.broker.published().size(), 1);
    QJsonObject json = bench.broker.published().first().toJson();
    QCOMPARE(json.take("type").toString(), constants::QUESTION_NEW);
    json.remove("id");
    QCOMPARE(json,
        (QJsonObject {
            {"text", "Вам понравилось?"}, {"answers", QJsonArray::fromStringList(answers)}}));
}

void tst_KandrilQuestionHandler::onlyAnOpenQuestionIsCancelled()
{
    QuestionBench bench;
    bench.handler->cancel();
    QVERIFY(bench.broker.published().isEmpty());

    bench.handler->setQuestion(QStringLiteral("?"), {}, false);
    bench.handler->cancel();
    bench.handler->cancel();
    QCOMPARE(bench.broker.published().size(), 2);
    const Message cancel = bench.broker.published().last();
    QCOMPARE(cancel.type(), constants::QUESTION_CANCEL);
    QVERIFY(cancel.attributes().isEmpty());
    QVERIFY(!bench.handler->inWork());
    QVERIFY(bench.answers.isEmpty());
}

void tst_KandrilQuestionHandler::everyPageAnswerIsPassedOnWithAFreshId_data()
{
    QTest::addColumn<QVariantMap>("attributes");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << QVariantMap {{"text", "Да"}} << "Да";
    QTest::newRow("no text") << QVariantMap() << "";
    QTest::newRow("number") << QVariantMap {{"text", 2.0}} << "2";
    QTest::newRow("boolean") << QVariantMap {{"text", true}} << "true";
}

void tst_KandrilQuestionHandler::everyPageAnswerIsPassedOnWithAFreshId()
{
    QFETCH(QVariantMap, attributes);
    QFETCH(QString, text);
    QuestionBench bench;
    bench.handler->setQuestion(QStringLiteral("?"), {"Да"}, false);
    bench.broker.request(constants::QUESTION_ANSWER, attributes);
    bench.broker.request(constants::QUESTION_ANSWER, attributes);
    QCOMPARE(bench.answers.size(), 2);
    for (const QList<QVariant> &answer : qAsConst(bench.answers)) {
        QVERIFY(!answer.at(0).toUuid().isNull());
        QCOMPARE(answer.at(1).toString(), text);
    }
    QVERIFY(bench.answers.at(0).at(0) != bench.answers.at(1).at(0));
    // Answers leave the question open: the dialogue engine closes it.
    QVERIFY(bench.handler->inWork());
    QCOMPARE(bench.broker.published().size(), 1);
}

void tst_KandrilQuestionHandler::answerWithoutAQuestionStillPasses()
{
    QuestionBench bench;
    bench.broker.request(constants::QUESTION_ANSWER, {{"text", "Нет"}});
    bench.handler->answer(QStringLiteral("Да"));
    QCOMPARE(bench.answers.size(), 2);
    QCOMPARE(bench.answers.at(0).at(1).toString(), QStringLiteral("Нет"));
    QCOMPARE(bench.answers.at(1).at(1).toString(), QStringLiteral("Да"));
    QVERIFY(bench.answers.at(0).at(0) != bench.answers.at(1).at(0));
    QVERIFY(!bench.handler->inWork());
}

void tst_KandrilQuestionHandler::subscriptionOutlivingTheHandlerDoesNothing()
{
    QuestionBench bench;
    bench.handler.reset();
    QCOMPARE(bench.broker.get()->handlerCount(constants::QUESTION_ANSWER), 1);
    bench.broker.request(constants::QUESTION_ANSWER, {{"text", "Да"}});
}

void tst_KandrilQuestionHandler::withoutABrokerItAsksNothing()
{
    MessageCapture kandrilLog("kandril");
    KandrilQuestionHandler handler(nullptr);
    handler.setQuestion(QStringLiteral("?"), {"Да"}, false);
    QVERIFY(handler.inWork());
    handler.cancel();
    QVERIFY(!handler.inWork());
    QCOMPARE(kandrilLog.warnings().size(), 1);
}

void tst_KandrilQuestionHandler::bothWaysThroughAPageAndTheModule()
{
    PageBench page;
    PluginBench robot;
    ModuleBench dialogue;
    page.widget.defaultHandlers(robot.plugin.get(), dialogue.module.get());
    QVERIFY(page.open());

    auto *handler = page.widget.findChild<KandrilQuestionHandler *>();
    QCOMPARE(dialogue.module->questionHandler(), static_cast<QuestionHandler *>(handler));
    handler->setQuestion(QStringLiteral("Распечатать билет?"), {"Да", "Нет"}, false);
    QVERIFY(page.page.waitForReceived(1));
    const QJsonObject question = page.page.received().first();
    QCOMPARE(question.value("type").toString(), constants::QUESTION_NEW);
    QCOMPARE(question.value("text").toString(), QStringLiteral("Распечатать билет?"));
    QCOMPARE(question.value("answers").toArray(), QJsonArray({"Да", "Нет"}));

    // The page's answer is the module's final result: it asks the answer base, and takes the
    // question back from the page before the page's call returns.
    const int call
        = page.page.send(QJsonObject {{"type", constants::QUESTION_ANSWER}, {"text", "Да"}});
    QVERIFY(page.page.waitForReturn(call));
    QCOMPARE(dialogue.queries(), QStringList({"Да"}));
    const QJsonArray record = page.page.record();
    QCOMPARE(record.size(), 3);
    QCOMPARE(record.at(1).toObject().value("received").toObject().value("type").toString(),
        constants::QUESTION_CANCEL);
    QCOMPARE(record.at(2).toObject().value("returned"), QJsonValue(false));
    QVERIFY(!handler->inWork());
}

VELKARON_WEBENGINE_TEST_MAIN(tst_KandrilQuestionHandler, [] {})

#include "tst_kandrilquestionhandler.moc"
