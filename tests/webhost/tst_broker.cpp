/*
 * Tests KandrilQueueBrocker with handlers that record into a shared Journal the order of their
 * calls, copies of what they received and how often each name was destroyed, so ownership is
 * checked by counts rather than by crashes. The broker deletes each handler it still holds exactly
 * once, however many times it was subscribed. Most tests change the handler set while a dispatch
 * runs: handle() subscribes, unsubscribes, clears, deletes or retires the broker, directly, from a
 * local event loop or under a nested publish. Lines on the "kandril" category are captured per
 * test to check the debug text, what it leaves out and how it bounds large messages.
 */
#include "functionalhandler.h"
#include "kandrilconstants.h"
#include "kandrildebug.h"
#include "kandrilqueuebrocker.h"
#include "message.h"
#include "messagecapture.h"
#include "pagejson.h"
#include "warningfreetest.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using kandril::KandrilQueueBrocker;
using kandril::Message;
using kandril::MessageHandler;
using velkaron::test::MessageCapture;

namespace {

// What the handlers of a test did: calls in order, copies received and destructions.
struct Journal
{
    QStringList calls;
    QList<Message> received;
    // Count per handler name; anything above 1 means the handler was deleted more than once.
    QMap<QString, int> destroyed;
};

class RecordingHandler : public MessageHandler
{
public:
    RecordingHandler(const QString &name, Journal *journal,
        std::function<void(const Message &)> action = nullptr)
        : m_name(name)
        , m_journal(journal)
        , m_action(std::move(action))
    { }
    // The only way a test sees a deletion; the journal is a test member and outlives every
    // handler.
    ~RecordingHandler() override { ++m_journal->destroyed[m_name]; }

    void handle(Message message) override
    {
        m_journal->calls << m_name;
        // Each call keeps its own copy, so tests can compare ids and attributes afterwards.
        m_journal->received << message;
        if (m_action)
            m_action(message);
    }

private:
    QString m_name;
    Journal *m_journal;
    std::function<void(const Message &)> m_action;
};

const QString topic = QStringLiteral("test.topic");

} // namespace

/*
 * The broker's table and dispatch, with handlers that record their calls and destructions;
 * the handler set changing while a dispatch runs; the "kandril" debug lines.
 */
class tst_Broker : public velkaron::test::WarningFreeTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handlersRunInSubscriptionOrderWithEqualCopies();
    void twiceSubscribedIsCalledTwiceAndDeletedOnce();
    void subscribedUnderTwoTopicsIsDeletedOnce();
    void unSubscribeRemovesOnlyTheFirstOccurrence();
    void unsubscribedHandlerIsNotCalledAndStaysAlive();
    void topicsCompareExactly();
    void functionSubscriptionLogsBothLines();
    void clearLogsOnlyWhenThereIsSomethingToDelete();
    void nestedPublishFinishesInsideTheHandler();
    void handlerSubscribedDuringDispatchMissesThatMessage();
    void clearInsideHandlerDefersDeletion();
    void clearFromNestedEventLoopDefersDeletion();
    void handlerDeletedDuringDispatchIsNotCalled();
    void handlerUnsubscribedDuringDispatchIsStillCalled();
    void nullHandlersAndEmptyFunctionsAreSkipped();
    void handlerDestructorMayPublishWhileCleared();
    void destroyedDuringDispatch_data();
    void destroyedDuringDispatch();
    void retiredDuringDispatch_data();
    void retiredDuringDispatch();
    void retiredWhileIdleGoesAtOnce();
    void debugLineLeavesOutFaceDataFramesAndFiles_data();
    void debugLineLeavesOutFaceDataFramesAndFiles();
    void logLinesOfLargeMessagesAreBounded_data();
    void logLinesOfLargeMessagesAreBounded();

private:
    QStringList kandrilLines() const { return m_kandril->texts(QStringLiteral("kandril")); }

    std::unique_ptr<MessageCapture> m_kandril;
    Journal m_journal;
};

void tst_Broker::init()
{
    // A fresh journal and capture for each test, so no counts or lines carry over from the
    // previous one.
    m_journal = Journal();
    m_kandril = std::make_unique<MessageCapture>("kandril");
}

void tst_Broker::cleanup()
{
    m_kandril.reset();
}

void tst_Broker::handlersRunInSubscriptionOrderWithEqualCopies()
{
    KandrilQueueBrocker broker;
    broker.subscribe(topic, new RecordingHandler("a", &m_journal));
    broker.subscribe(topic, new RecordingHandler("b", &m_journal));
    const Message message(topic, {{"n", 1}});
    broker.publish(message);
    QCOMPARE(m_journal.calls, QStringList({"a", "b"}));
    // Every handler got a message equal to the published one in id, type and attributes.
    for (const Message &copy : qAsConst(m_journal.received)) {
        QCOMPARE(copy.id(), message.id());
        QCOMPARE(copy.type(), message.type());
        QCOMPARE(copy.attributes(), message.attributes());
    }
}

void tst_Broker::twiceSubscribedIsCalledTwiceAndDeletedOnce()
{
    {
        KandrilQueueBrocker broker;
        auto *handler = new RecordingHandler("a", &m_journal);
        broker.subscribe(topic, handler);
        broker.subscribe(topic, handler);
        // Subscribing the same pointer twice makes two entries, and dispatch calls it twice.
        QCOMPARE(broker.handlerCount(topic), 2);
        broker.publish(Message(topic));
        QCOMPARE(m_journal.calls.size(), 2);
        broker.clear();
        // clear deletes it once, and the broker's later destruction does not delete it again.
        QCOMPARE(m_journal.destroyed.value("a"), 1);
        QCOMPARE(broker.handlerCount(topic), 0);
    }
    QCOMPARE(m_journal.destroyed.value("a"), 1);
}

void tst_Broker::subscribedUnderTwoTopicsIsDeletedOnce()
{
    {
        KandrilQueueBrocker broker;
        auto *handler = new RecordingHandler("a", &m_journal);
        broker.subscribe(QStringLiteral("z.topic"), handler);
        broker.subscribe(QStringLiteral("a.topic"), handler);
        // The broker's destruction deletes a handler held under two topics only once.
        broker.subscribe(QStringLiteral("a.topic"), new RecordingHandler("b", &m_journal));
    }
    QCOMPARE(m_journal.destroyed.value("a"), 1);
    QCOMPARE(m_journal.destroyed.value("b"), 1);
}

void tst_Broker::unSubscribeRemovesOnlyTheFirstOccurrence()
{
    {
        KandrilQueueBrocker broker;
        auto *handler = new RecordingHandler("a", &m_journal);
        broker.subscribe(topic, handler);
        broker.subscribe(topic, handler);
        // Removes one of the two entries; unsubscribing under a topic it is not in changes
        // nothing.
        broker.unSubscribe(topic, handler);
        broker.unSubscribe(QStringLiteral("other.topic"), handler);
        broker.publish(Message(topic));
        QCOMPARE(m_journal.calls.size(), 1);
        // The remaining entry keeps it owned, so it is deleted when the broker goes.
        QCOMPARE(m_journal.destroyed.value("a"), 0);
    }
    QCOMPARE(m_journal.destroyed.value("a"), 1);
}

void tst_Broker::unsubscribedHandlerIsNotCalledAndStaysAlive()
{
    // Owned by the test, so a deletion by the broker would make unique_ptr delete it a second
    // time.
    auto handler = std::make_unique<RecordingHandler>("a", &m_journal);
    {
        KandrilQueueBrocker broker;
        broker.subscribe(topic, handler.get());
        broker.unSubscribe(topic, handler.get());
        broker.publish(Message(topic));
        QVERIFY(m_journal.calls.isEmpty());
        QCOMPARE(broker.handlerCount(topic), 0);
    }
    // The broker's end deleted nothing it no longer holds.
    QCOMPARE(m_journal.destroyed.value("a"), 0);
}

void tst_Broker::topicsCompareExactly()
{
    KandrilQueueBrocker broker;
    // LOG matches only "system.log" here: a different case, a trailing space and a prefix all
    // miss.
    broker.subscribe(kandril::constants::LOG, new RecordingHandler("a", &m_journal));
    broker.publish(Message(QStringLiteral("System.Log")));
    broker.publish(Message(QStringLiteral("system.log ")));
    broker.publish(Message(QStringLiteral("system")));
    QVERIFY(m_journal.calls.isEmpty());
    broker.publish(Message(QStringLiteral("system.log")));
    QCOMPARE(m_journal.calls.size(), 1);
}

void tst_Broker::functionSubscriptionLogsBothLines()
{
    KandrilQueueBrocker broker;
    QList<Message> received;
    // A function is wrapped in a handler, and the subscription logs two lines, spelled as the
    // broker spells them.
    broker.subscribe(topic, [&](Message message) { received << message; });
    QCOMPARE(kandrilLines(),
        QStringList({"Subsctribe functional handler \"test.topic\"",
            "Subsctribe default handler \"test.topic\""}));
    const Message message(topic, {{"k", "v"}});
    broker.publish(message);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().id(), message.id());
    QCOMPARE(received.first().attributes(), message.attributes());
}

void tst_Broker::clearLogsOnlyWhenThereIsSomethingToDelete()
{
    KandrilQueueBrocker broker;
    // Clearing an empty broker logs nothing.
    broker.clear();
    QVERIFY(kandrilLines().isEmpty());
    broker.subscribe(topic, new RecordingHandler("a", &m_journal));
    m_kandril->clear();
    broker.clear();
    // The second clear has nothing left and logs no second line.
    broker.clear();
    QCOMPARE(kandrilLines(), QStringList({"Delete handlers"}));
    QCOMPARE(m_journal.destroyed.value("a"), 1);
}

void tst_Broker::nestedPublishFinishesInsideTheHandler()
{
    KandrilQueueBrocker broker;
    broker.subscribe(topic, new RecordingHandler("request", &m_journal, [&](const Message &) {
        // publish runs the reply's handler before it returns, inside the request's handle().
        broker.publish(Message(QStringLiteral("test.reply")));
        m_journal.calls << "request returns";
    }));
    broker.subscribe(QStringLiteral("test.reply"), new RecordingHandler("reply", &m_journal));
    broker.publish(Message(topic));
    QCOMPARE(m_journal.calls, QStringList({"request", "reply", "request returns"}));
}

void tst_Broker::handlerSubscribedDuringDispatchMissesThatMessage()
{
    KandrilQueueBrocker broker;
    broker.subscribe(topic, new RecordingHandler("a", &m_journal, [&](const Message &) {
        // Only on the first call, so a single late handler is added.
        if (m_journal.calls.size() == 1)
            broker.subscribe(topic, new RecordingHandler("late", &m_journal));
    }));
    broker.publish(Message(topic));
    // The handler added during the first dispatch was not in that dispatch's list.
    QCOMPARE(m_journal.calls, QStringList({"a"}));
    broker.publish(Message(topic));
    // It receives the next message, after the handler that added it.
    QCOMPARE(m_journal.calls, QStringList({"a", "a", "late"}));
}

void tst_Broker::clearInsideHandlerDefersDeletion()
{
    KandrilQueueBrocker broker;
    int countInside = -1;
    QMap<QString, int> destroyedInside;
    broker.subscribe(QStringLiteral("test.other"), new RecordingHandler("other", &m_journal));
    broker.subscribe(topic, new RecordingHandler("first", &m_journal));
    auto *clearing = new RecordingHandler("clearing", &m_journal, [&](const Message &) {
        // clear empties the table at once but must not delete handlers the running dispatch still
        // holds, including the one running now.
        broker.clear();
        countInside = broker.handlerCount(topic) + broker.handlerCount("test.other");
        // Still the running dispatch's: a nested publish on the emptied table reaches nobody.
        broker.publish(Message(topic));
        destroyedInside = m_journal.destroyed;
    });
    broker.subscribe(topic, clearing);
    // Subscribed twice, so it clears twice; the second clear finds an empty table and logs
    // nothing.
    broker.subscribe(topic, clearing);
    broker.subscribe(topic, new RecordingHandler("last", &m_journal));

    broker.publish(Message(topic));
    // Right after the clear both topics count zero handlers.
    QCOMPARE(countInside, 0);
    QVERIFY(destroyedInside.isEmpty());
    // None skipped: the handlers after the clearing one still ran, the clearing one twice.
    QCOMPARE(m_journal.calls, QStringList({"first", "clearing", "clearing", "last"}));
    const QMap<QString, int> once {{"clearing", 1}, {"first", 1}, {"last", 1}, {"other", 1}};
    QCOMPARE(m_journal.destroyed, once);
    // Deletion happens once, after the outer dispatch ends, and is logged once.
    QCOMPARE(m_kandril->count("Delete handlers"), 1);
}

void tst_Broker::clearFromNestedEventLoopDefersDeletion()
{
    KandrilQueueBrocker broker;
    QMap<QString, int> destroyedInside;
    broker.subscribe(topic, new RecordingHandler("waiting", &m_journal, [&](const Message &) {
        QEventLoop loop;
        // The zero timer fires inside loop.exec(), so clear runs while handle() is still on the
        // stack.
        QTimer::singleShot(0, &loop, [&] {
            broker.clear();
            loop.quit();
        });
        loop.exec();
        destroyedInside = m_journal.destroyed;
    }));
    broker.subscribe(topic, new RecordingHandler("after", &m_journal));
    broker.publish(Message(topic));
    QVERIFY(destroyedInside.isEmpty());
    QCOMPARE(m_journal.calls, QStringList({"waiting", "after"}));
    // Both are deleted once, after the dispatch has returned.
    QCOMPARE(m_journal.destroyed, (QMap<QString, int> {{"after", 1}, {"waiting", 1}}));
}

void tst_Broker::handlerDeletedDuringDispatchIsNotCalled()
{
    KandrilQueueBrocker broker;
    auto *doomed = new RecordingHandler("doomed", &m_journal);
    broker.subscribe(topic, new RecordingHandler("owner", &m_journal, [&](const Message &) {
        // Unsubscribing and deleting a later handler of the same dispatch removes it from that
        // dispatch too.
        broker.unSubscribe(topic, doomed);
        delete doomed;
    }));
    broker.subscribe(topic, doomed);
    broker.subscribe(topic, new RecordingHandler("after", &m_journal));
    broker.publish(Message(topic));
    QCOMPARE(m_journal.calls, QStringList({"owner", "after"}));
    QCOMPARE(m_journal.destroyed.value("doomed"), 1);
    broker.clear();
    // A handler its owner unsubscribed and deleted is not deleted again by clear.
    QCOMPARE(m_journal.destroyed.value("doomed"), 1);
}

void tst_Broker::handlerUnsubscribedDuringDispatchIsStillCalled()
{
    // Declared before the broker, so it outlives it; the broker must not delete it once it is
    // unsubscribed.
    auto kept = std::make_unique<RecordingHandler>("kept", &m_journal);
    KandrilQueueBrocker broker;
    broker.subscribe(topic, new RecordingHandler("owner", &m_journal, [&](const Message &) {
        broker.unSubscribe(topic, kept.get());
    }));
    broker.subscribe(topic, kept.get());
    broker.publish(Message(topic));
    // Unlike the deleted handler in the previous test, a handler that was only unsubscribed still
    // gets the message in progress.
    QCOMPARE(m_journal.calls, QStringList({"owner", "kept"}));
    broker.publish(Message(topic));
    // It is left out of the next dispatch.
    QCOMPARE(m_journal.calls, QStringList({"owner", "kept", "owner"}));
}

void tst_Broker::nullHandlersAndEmptyFunctionsAreSkipped()
{
    {
        KandrilQueueBrocker broker;
        // A null pointer, an empty function and a FunctionalHandler without a function are all
        // accepted without effect; only "a" is called and deleted.
        broker.subscribe(topic, static_cast<MessageHandler *>(nullptr));
        broker.subscribe(topic, std::function<void(Message)>());
        broker.subscribe(topic, new kandril::FunctionalHandler(nullptr));
        broker.subscribe(topic, new RecordingHandler("a", &m_journal));
        broker.publish(Message(topic));
        QCOMPARE(m_journal.calls, QStringList({"a"}));
        broker.clear();
    }
    QCOMPARE(m_journal.destroyed.value("a"), 1);
}

void tst_Broker::handlerDestructorMayPublishWhileCleared()
{
    // A handler that reports its end on the broker from its destructor (a recorder stopping).
    class Reporting : public MessageHandler
    {
    public:
        explicit Reporting(kandril::MessageQueueBrocker *broker)
            : m_broker(broker)
        { }
        // Publishes while clear is deleting the handlers.
        ~Reporting() override { m_broker->publish(Message(QStringLiteral("test.reply"))); }
        void handle(Message) override { }

    private:
        kandril::MessageQueueBrocker *m_broker;
    };

    KandrilQueueBrocker broker;
    broker.subscribe(topic, new Reporting(&broker));
    broker.subscribe(QStringLiteral("test.reply"), new RecordingHandler("reply", &m_journal));
    // The destructor's publish reaches nobody: the table is already empty when handlers are
    // deleted, so "reply" is not called.
    broker.clear();
    QVERIFY(m_journal.calls.isEmpty());
    QCOMPARE(m_journal.destroyed.value("reply"), 1);
}

// Where a handler's work lets the broker go: in handle() itself, or in a local event loop that
// handle() runs (a sound wait), also under a nested publish.
enum class Ending { InHandle, InLocalLoop, InNestedPublish };
Q_DECLARE_METATYPE(Ending)

static void addEndings()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("in handle") << Ending::InHandle;
    QTest::newRow("in a local event loop") << Ending::InLocalLoop;
    QTest::newRow("in a nested publish") << Ending::InNestedPublish;
}

// Runs `end` as the handler of `ending` would, and then what the handler does after it.
static std::function<void(const Message &)> endingAction(Ending ending,
    kandril::MessageQueueBrocker *broker, const std::function<void()> &end,
    const std::function<void()> &after)
{
    // Captures by value because the action is stored in a handler and runs long after endingAction
    // returns.
    return [=](const Message &message) {
        // For the nested ending only the topic message publishes test.nested, whose handler then
        // does the ending; after() runs once that nested publish returns.
        if (ending == Ending::InNestedPublish && message.type() == topic) {
            broker->publish(Message(QStringLiteral("test.nested")));
        } else if (ending == Ending::InHandle) {
            end();
        } else {
            // The zero timer fires inside exec(), so end() runs in a local loop while handle() is
            // still running.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                end();
                loop.quit();
            });
            loop.exec();
        }
        after();
    };
}

void tst_Broker::destroyedDuringDispatch_data()
{
    addEndings();
}

void tst_Broker::destroyedDuringDispatch()
{
    QFETCH(Ending, ending);
    const bool nested = ending == Ending::InNestedPublish;
    auto *broker = new KandrilQueueBrocker;
    // Deleting the broker is the ending under test.
    const auto destroy = [&] { delete broker; };
    QMap<QString, int> destroyedInside;
    const auto action
        = endingAction(ending, broker, destroy, [&] { destroyedInside = m_journal.destroyed; });
    // Subscribed twice under one topic and once under another.
    auto *shared = new RecordingHandler("shared", &m_journal);
    broker->subscribe(topic, shared);
    broker->subscribe(topic, new RecordingHandler("ending", &m_journal, action));
    broker->subscribe(topic, shared);
    // In the nested case the test.nested handler deletes the broker from its own local loop, so
    // the outer dispatch resumes on a broker that is gone.
    broker->subscribe(QStringLiteral("test.nested"),
        new RecordingHandler("nested", &m_journal,
            nested ? endingAction(Ending::InLocalLoop, broker, destroy, [] {}) : nullptr));
    // shared is also under test.nested, so it must not be called after the deletion there either.
    broker->subscribe(QStringLiteral("test.nested"), shared);

    broker->publish(Message(topic));
    // Nothing was deleted while the handler's work was still running.
    QVERIFY(destroyedInside.isEmpty());
    // A broker that is gone calls no further handler.
    const QStringList called
        = nested ? QStringList {"shared", "ending", "nested"} : QStringList {"shared", "ending"};
    // Neither the second shared entry under topic nor shared under test.nested was called.
    QCOMPARE(m_journal.calls, called);
    const QMap<QString, int> once {{"ending", 1}, {"nested", 1}, {"shared", 1}};
    // Each handler is deleted once, shared included despite its three entries.
    QCOMPARE(m_journal.destroyed, once);
}

void tst_Broker::retiredDuringDispatch_data()
{
    addEndings();
}

void tst_Broker::retiredDuringDispatch()
{
    QFETCH(Ending, ending);
    auto owned = std::make_unique<KandrilQueueBrocker>();
    KandrilQueueBrocker *broker = owned.get();
    // What the handlers were given; it must outlive them.
    QMap<QString, int> destroyedWhenKeptWent;
    bool keptGone = false;
    // The deleter records which handlers were already gone, to check that kept is released last.
    auto kept = std::shared_ptr<int>(new int(0), [&](int *value) {
        destroyedWhenKeptWent = m_journal.destroyed;
        keptGone = true;
        delete value;
    });
    std::weak_ptr<int> keptWatch = kept;
    QMap<QString, int> destroyedInside;
    bool keptInside = false;
    // retire takes the broker and kept; from then on owned is null and the test reaches the broker
    // only through the raw pointer.
    const auto retire = [&] { KandrilQueueBrocker::retire(std::move(owned), std::move(kept)); };
    const auto after = [&] {
        // The broker still takes what the rest of the handler's work publishes, for nobody.
        broker->publish(Message(topic));
        broker->publish(Message(QStringLiteral("test.nested")));
        destroyedInside = m_journal.destroyed;
        keptInside = !keptWatch.expired();
    };
    const bool nested = ending == Ending::InNestedPublish;
    // In the nested case the ending handler does nothing after its nested publish; the test.nested
    // handler retires the broker and then runs after().
    broker->subscribe(topic,
        new RecordingHandler("ending", &m_journal,
            endingAction(ending, broker, retire, nested ? [] {} : std::function<void()>(after))));
    broker->subscribe(topic, new RecordingHandler("after", &m_journal));
    broker->subscribe(QStringLiteral("test.nested"),
        new RecordingHandler("nested", &m_journal,
            nested ? endingAction(Ending::InLocalLoop, broker, retire, after) : nullptr));

    broker->publish(Message(topic));
    QVERIFY(destroyedInside.isEmpty());
    // kept was still alive during the rest of the handler's work.
    QVERIFY(keptInside);
    const QStringList called = nested ? QStringList {"ending", "nested"} : QStringList {"ending"};
    // The "after" handler was never called, and the later publishes reached no handler.
    QCOMPARE(m_journal.calls, called);
    QVERIFY(keptGone);
    const QMap<QString, int> once {{"after", 1}, {"ending", 1}, {"nested", 1}};
    // kept was released only after every handler was deleted.
    QCOMPARE(destroyedWhenKeptWent, once);
    QCOMPARE(m_journal.destroyed, once);
}

void tst_Broker::retiredWhileIdleGoesAtOnce()
{
    auto broker = std::make_unique<KandrilQueueBrocker>();
    broker->subscribe(topic, new RecordingHandler("a", &m_journal));
    QMap<QString, int> destroyedWhenKeptWent;
    auto kept = std::shared_ptr<int>(new int(0), [&](int *value) {
        destroyedWhenKeptWent = m_journal.destroyed;
        delete value;
    });
    // Outside a dispatch, retire deletes the broker and its handlers at once, then releases kept.
    KandrilQueueBrocker::retire(std::move(broker), std::move(kept));
    QCOMPARE(destroyedWhenKeptWent, (QMap<QString, int> {{"a", 1}}));
    // Null arguments are accepted.
    KandrilQueueBrocker::retire(nullptr, nullptr);
}

void tst_Broker::debugLineLeavesOutFaceDataFramesAndFiles_data()
{
    namespace constants = kandril::constants;
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QVariantMap>("attributes");
    QTest::addColumn<bool>("logged");

    QTest::newRow("request") << constants::SAY << QVariantMap {{"text", "hi"}} << true;
    QTest::newRow("page touch") << constants::GENERAL_TOUCH << QVariantMap {{"x", 1}, {"y", 2}}
                                << true;
    // Rows carrying rect, info, frame, save_file or file attributes expect no debug line; the
    // plain request and the touch do.
    QTest::newRow("face rectangles")
        << constants::GENERAL_TOUCH << QVariantMap {{"rect", 1}} << false;
    QTest::newRow("face records") << constants::GENERAL_TOUCH << QVariantMap {{"info", 1}} << false;
    QTest::newRow("camera frame") << constants::FACE_GENERAL_FRAME
                                  << QVariantMap {{"frame", "data:"}} << false;
    QTest::newRow("file request") << constants::FILESYSTEM_CONTROL_REQUEST
                                  << QVariantMap {{"save_file", "data:"}} << false;
    QTest::newRow("file reply") << constants::FILESYSTEM_CONTROL_RESPONSE
                                << QVariantMap {{"file", "data:"}} << false;
}

void tst_Broker::debugLineLeavesOutFaceDataFramesAndFiles()
{
    QFETCH(QString, topic);
    QFETCH(QVariantMap, attributes);
    QFETCH(bool, logged);

    KandrilQueueBrocker broker;
    const Message message(topic, attributes);
    broker.publish(message);
    // The logged line is exactly jsonLogText of the message's JSON.
    const QStringList expected {kandril::jsonLogText(message.toJson())};
    QCOMPARE(kandrilLines(), logged ? expected : QStringList());
    // Logged or not, the text starts with Qt's debug form of a JSON object.
    QVERIFY(kandril::jsonLogText(message.toJson()).startsWith("QJsonObject({"));
}

void tst_Broker::logLinesOfLargeMessagesAreBounded_data()
{
    namespace constants = kandril::constants;
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QVariantMap>("attributes");
    // Attributes the line carries as they are.
    QTest::addColumn<QStringList>("kept");
    // Texts of the line: where it cut, what it counted.
    QTest::addColumn<QStringList>("parts");

    // As large as a print ticket at its bound.
    const int ticketSize = 5592430;
    // 22 prefix characters plus ticketSize − 22 'A's, so huge is exactly ticketSize characters
    // long.
    const QString huge = QStringLiteral("data:image/png;base64,") + QString(ticketSize - 22, 'A');
    // Expected cut: the first 1000 characters, then the total length, then the closing quote of
    // the JSON string.
    const QString cut = huge.left(1000) + QStringLiteral("... (%1 characters)\"").arg(ticketSize);

    // Nothing exceeds a bound, so parts is empty and the line must equal Qt's own print.
    QTest::newRow("a short message, whole")
        << constants::SAY
        << QVariantMap {{"text", "hi"}, {"terminate", false}, {"macroses", QVariantMap {{"a", 1}}}}
        << QStringList {"text", "terminate", "macroses"} << QStringList();
    // Only the long value is cut; the other attributes stay whole.
    QTest::newRow("a huge string first")
        << constants::SAY << QVariantMap {{"a", huge}, {"b", "short"}, {"n", 7}, {"yes", true}}
        << QStringList {"b", "n", "yes"} << QStringList {"\"a\":\"" + cut};
    QTest::newRow("a huge string last")
        << constants::SAY << QVariantMap {{"a", "short"}, {"zz", huge}} << QStringList {"a"}
        << QStringList {"\"zz\":\"" + cut};
    QTest::newRow("the topic after a huge ticket")
        << constants::PRINT
        << QVariantMap {{"data", huge}, {"ignore_not_connected", true}, {"mime_type", "image/png"}}
        << QStringList {"ignore_not_connected", "mime_type"} << QStringList {"\"data\":\"" + cut};
    // The cut applies inside nested maps too, whose keys appear in sorted order before the cut
    // text.
    QTest::newRow("a huge nested value")
        << constants::SAY
        << QVariantMap {{"replica",
                            QVariantMap {{"text", huge}, {"id", QVariantMap {{"id", 7}}},
                                {"actions", "[play:a.wav]"}}},
               {"terminate", false}}
        << QStringList {"terminate"}
        << QStringList {"\"replica\":{\"actions\":\"[play:a.wav]\",\"id\":{\"id\":7},\"text\":\""
               + cut + "}"};
    // 1000 characters is still within the bound, so the text is kept whole.
    QTest::newRow("a text of exactly the bound, whole")
        << constants::SAY << QVariantMap {{"text", QString(1000, 'a')}, {"terminate", false}}
        << QStringList {"text", "terminate"} << QStringList();
    // Each entry counts, whatever its length.
    QTest::newRow("a list of empty texts")
        << constants::STATISTIC
        << QVariantMap {{"topic", "visits"},
               {"data", QStringList(QVector<QString>(100000).toList())}}
        << QStringList {"topic"}
        << QStringList {"\"data\":[\"\",\"\",", "\"\",\"... (100000 entries)\"]"};
    // 100000 records: the list keeps its first entries and ends with a text entry giving the
    // count.
    QStringList records;
    for (int i = 0; i < 100000; ++i)
        records << QStringLiteral("2024-05-15;Анна\n");
    QTest::newRow("a huge list") << constants::STATISTIC
                                 << QVariantMap {{"topic", "visits"}, {"data", records}}
                                 << QStringList {"topic"}
                                 << QStringList {"\"data\":[\"2024-05-15;Анна\\n\",",
                                        "\"... (100000 entries)\"]"};
    // 50000 keys, zero-padded so name00000 sorts first; the cut map gets a "..." key holding the
    // count, which sorts before all of them.
    QVariantMap macros;
    for (int i = 0; i < 50000; ++i)
        macros.insert(QStringLiteral("name%1").arg(i, 5, 10, QLatin1Char('0')), "value");
    QTest::newRow("a map of very many entries")
        << constants::SAY << QVariantMap {{"macroses", macros}, {"text", "hi"}}
        << QStringList {"text"}
        << QStringList {"\"macroses\":{\"...\":\"(50000 entries)\",\"name00000\":\"value\","};
    // The same bound applies to the message's top-level attributes.
    QTest::newRow("very many attributes")
        << constants::CUSTOM_EVENT_JS << QVariantMap(macros) << QStringList {"name00000"}
        << QStringList {"\"...\":\"(50000 entries)\""};
    // 998 'a', then newline, U+2028, CR, U+0085 and 2000 U+2029, 3002 characters in all; the first
    // 1000 end at U+2028, and the two hidden characters before the cut appear escaped.
    QTest::newRow("hidden characters at the cut")
        << constants::LOG
        << QVariantMap {{"message",
                            QString(998, 'a') + "\n" + QChar(0x2028) + "\r" + QChar(0x85)
                                + QString(2000, QChar(0x2029))},
               {"level", "debug"}}
        << QStringList {"level"} << QStringList {"a\\n\\u2028... (3002 characters)\""};
    // The emoji takes UTF-16 positions 1000 and 1001, so a cut at 1000 would split it; the cut
    // falls back to 999, and the count is 999 + 2 + 1000 = 2001.
    QTest::newRow("a surrogate pair at the cut")
        << constants::SAY
        << QVariantMap {{"text",
               QString(999, 'a') + QStringLiteral("\U0001F600") + QString(1000, 'b')}}
        << QStringList()
        << QStringList {"\"text\":\"" + QString(999, 'a') + "... (2001 characters)\""};
    // Twenty values of 5000 U+2028, each escaped to six characters in the line, so the entry count
    // is cut as well as each value.
    QVariantMap hidden;
    for (int i = 0; i < 20; ++i)
        hidden.insert(
            QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), QString(5000, QChar(0x2028)));
    QTest::newRow("every character hidden") << constants::SAY << hidden << QStringList()
                                            << QStringList {"\"a00\":\"\\u2028\\u2028",
                                                   "(5000 characters)", "\"...\":\"(20 entries)\""};
    // 204800 characters take 409600 bytes in UTF-8; the bound and the count are in characters.
    QTest::newRow("two bytes each in UTF-8")
        << constants::SAY << QVariantMap {{"text", QString(200 * 1024, QChar(0x0436))}}
        << QStringList() << QStringList {"жжж... (204800 characters)\""};
}

// The broker's line and a handler's are built from a bounded copy of the message: long
// strings by their first characters and their length, long lists and maps by their first
// entries and their count, the topic and the short attributes always there, the JSON still
// JSON and one line, below the logger's own cut.
void tst_Broker::logLinesOfLargeMessagesAreBounded()
{
    QFETCH(QString, topic);
    QFETCH(QVariantMap, attributes);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, parts);

    KandrilQueueBrocker broker;
    const Message message(topic, attributes);
    broker.publish(message);
    const QStringList lines = kandrilLines();
    QCOMPARE(lines.size(), 1);
    const QString line = lines.first();
    // A handler's line is the same text after the handler's name and a space.
    QCOMPARE(kandril::handlerLogLine("ReplicEventHandler", message), "ReplicEventHandler " + line);

    // Even the largest row stays below 64 KiB.
    QVERIFY2(line.size() < 64 * 1024, qPrintable(QString::number(line.size())));
    // No control, C1, line-separator or replacement characters remain: the line stays one line,
    // with hidden characters escaped.
    QVERIFY(!line.contains(QRegularExpression(
        QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}\\x{2028}\\x{2029}\\x{fffd}]"))));
    QCOMPARE(QString::fromUtf8(line.toUtf8()), line); // no lone surrogate
    QVERIFY(line.startsWith("QJsonObject({") && line.endsWith("})"));
    QJsonParseError error;
    // "QJsonObject(" is 12 characters; dropping it and the final ")" leaves the JSON object text.
    const QJsonObject json
        = QJsonDocument::fromJson(line.mid(12, line.size() - 13).toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.value("type").toString(), topic);
    QCOMPARE(json.value("id").toString(), message.id().toString());
    // Each kept attribute must equal the page's JSON form of the original value.
    for (const QString &key : kept)
        QCOMPARE(json.value(key), kandril::pagejson::fromVariant(attributes.value(key)));
    for (const QString &part : parts)
        QVERIFY2(line.contains(part), qPrintable(part.left(100)));
    // When nothing was cut, the line is exactly Qt's QDebug print of the message's JSON.
    if (kept.size() == attributes.size()) {
        QString qtForm;
        QDebug(&qtForm).nospace() << message.toJson();
        QCOMPARE(line, qtForm);
    }
}

QTEST_GUILESS_MAIN(tst_Broker)

#include "tst_broker.moc"
