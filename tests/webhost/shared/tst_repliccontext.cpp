/*
 * Tests ReplicContext against a PluginBench robot whose plugin hands out a macros replacer and
 * whose answers object replies to replica requests. Each test builds its own bench and context,
 * and the kandril debug log is captured per test so its lines and warnings can be compared.
 * putMacrosValue writes a braced entry through the replacer, and the context remembers each name
 * so clear can remove them in name order. The context asks its plugin for the replacer on every
 * call. Swapping the replacer, running without one or destroying the plugin therefore changes
 * where later calls land, and names that could not be removed wait for a later clear.
 */
#include "kandrildebug.h"
#include "messagecapture.h"
#include "repliccontext.h"
#include "robotbench.h"

#include <QtTest>

#include <memory>

using kandril::ReplicContext;
using velkaron::test::MessageCapture;
using velkaron::test::PluginBench;

namespace {

// Builds a shared replica that carries only the given text, so a test can tell which answer came
// back by reading its text.
ReplicaPtr replica(const QString &text)
{
    const ReplicaPtr result = ReplicaPtr::create();
    result->setText(text);
    return result;
}

// The category as it was given: a name, or an identity with the same number and uuid.
bool sameCategory(const QVariant &passed, const QVariant &given)
{
    // A name never matches an identity: values of different types fail before their contents are
    // compared.
    if (passed.userType() != given.userType())
        return false;
    // Anything other than an ID, such as the "museum" string, is compared with plain QVariant
    // equality.
    if (given.userType() != qMetaTypeId<ID>())
        return passed == given;
    // IDs are compared on id and uuid, so for the identity row both the number 9 and the uuid must
    // arrive unchanged.
    const ID a = passed.value<ID>();
    const ID b = given.value<ID>();
    return a.id() == b.id() && a.uuid() == b.uuid();
}

} // namespace

// The replica context: macro values mirrored into the robot's macros replacer, replica requests
// through the plugin, and what it does without a plugin or a replacer.
class tst_ReplicContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameNameTwiceIsRemovedOnce();
    void clearRemovesInNameOrder();
    void clearOfAnEmptyContextCallsNothing();
    void destructionLeavesTheValuesSet();
    void everyCallAsksThePluginForTheReplacerAnew();
    void replicaRequestsPassThrough_data();
    void replicaRequestsPassThrough();
    void replicaRequestsWithNothingConnectedGiveNull();
    void withoutReplacerValuesWaitForOne();
    void destroyedPluginUntilAnotherIsGiven();

private:
    // Captures the messages of the kandril category; it is rebuilt in init and released in
    // cleanup, so each test sees only its own lines.
    std::unique_ptr<MessageCapture> m_log;
};

void tst_ReplicContext::initTestCase()
{
    // Turns on the kandril debug messages; without them the captured texts that the tests compare
    // would be empty.
    QLoggingCategory::setFilterRules(QStringLiteral("kandril.debug=true"));
}

void tst_ReplicContext::init()
{
    m_log = std::make_unique<MessageCapture>("kandril");
}

void tst_ReplicContext::cleanup()
{
    m_log.reset();
}

void tst_ReplicContext::sameNameTwiceIsRemovedOnce()
{
    PluginBench robot;
    ReplicContext context(robot.plugin.get());
    context.putMacrosValue(QStringLiteral("place"), QStringLiteral("hall"));
    context.putMacrosValue(QStringLiteral("place"), QStringLiteral("café"));
    // The replacer keeps the value under the name in braces, and the second put overwrites the
    // first.
    QCOMPARE(robot.macros->values().value("{place}"), QStringLiteral("café"));
    context.clear();
    // Both puts reach the replacer, but the name is remembered once, so clear removes "place" a
    // single time.
    QCOMPARE(robot.replacerCalls(),
        QStringList(
            {"putMacrosValue place hall", "putMacrosValue place café", "removeMacrosValue place"}));
    // The log shows that clear logs itself first and then one line for each name it removes.
    QCOMPARE(m_log->texts(),
        QStringList({"ReplicContext putMacrosValue \"place\" \"hall\"",
            "ReplicContext putMacrosValue \"place\" \"café\"", "ReplicContext.clear()",
            "ReplicContext remove \"place\""}));
    // Cleared: a second clear has nothing to remove.
    context.clear();
    QCOMPARE(robot.macros->calls().count("removeMacrosValue"), 1);
}

void tst_ReplicContext::clearRemovesInNameOrder()
{
    PluginBench robot;
    ReplicContext context(robot.plugin.get());
    // The empty name is taken like any other name, and the names are put out of order to show the
    // order that clear uses.
    for (const char *name : {"b", "a", "", "c"})
        context.putMacrosValue(QString::fromLatin1(name), QStringLiteral("value"));
    // Forgets the four puts so that only the removals made by clear are compared.
    robot.macros->calls().clear();
    context.clear();
    // Names are removed in ascending order with the empty name first: "" before "a", "b" and "c".
    QCOMPARE(robot.replacerCalls(),
        QStringList({"removeMacrosValue ", "removeMacrosValue a", "removeMacrosValue b",
            "removeMacrosValue c"}));
    QVERIFY(robot.macros->values().isEmpty());
}

void tst_ReplicContext::clearOfAnEmptyContextCallsNothing()
{
    PluginBench robot;
    ReplicContext context(robot.plugin.get());
    context.clear();
    QVERIFY(robot.replacerCalls().isEmpty());
    // Even with nothing to remove, clear still writes its own debug line.
    QCOMPARE(m_log->texts(), QStringList({"ReplicContext.clear()"}));
}

void tst_ReplicContext::destructionLeavesTheValuesSet()
{
    PluginBench robot;
    {
        // Leaving this scope destroys the context without a clear, so the value stays in the
        // replacer.
        ReplicContext context(robot.plugin.get());
        context.putMacrosValue(QStringLiteral("name"), QStringLiteral("Ада"));
    }
    QCOMPARE(robot.replacerCalls(), QStringList({"putMacrosValue name Ада"}));
    QCOMPARE(robot.macros->values().value("{name}"), QStringLiteral("Ада"));
}

void tst_ReplicContext::everyCallAsksThePluginForTheReplacerAnew()
{
    PluginBench robot;
    ReplicContext context(robot.plugin.get());
    context.putMacrosValue(QStringLiteral("first"), QStringLiteral("1"));
    const auto later = QSharedPointer<StandinMacrosReplacer>::create();
    // Installs a new replacer after the first put; the context keeps no replacer of its own, so
    // its later calls reach `later`.
    robot.manager->installMacrosReplacer(later);
    context.putMacrosValue(QStringLiteral("second"), QStringLiteral("2"));
    context.clear();
    QCOMPARE(robot.replacerCalls(), QStringList({"putMacrosValue first 1"}));
    // The new replacer sees the second put and two removals, one of them for "first", which went
    // into the old replacer: clear removes every remembered name from whichever replacer is
    // current.
    QCOMPARE(later->calls().operations(),
        QStringList({"putMacrosValue", "removeMacrosValue", "removeMacrosValue"}));
    // The last removal is "second", following name order: "first" comes before "second".
    QCOMPARE(later->calls().last("removeMacrosValue"), QVariantList({"second"}));
}

void tst_ReplicContext::replicaRequestsPassThrough_data()
{
    // Each row runs the whole test once with the category given as a name and once as an ID.
    QTest::addColumn<QVariant>("category");
    QTest::newRow("category by name") << QVariant(QStringLiteral("museum"));
    QTest::newRow("category by identity") << QVariant::fromValue(
        ID(9, QUuid(QStringLiteral("{5e0c8d2b-1a3f-4b6c-8d7e-9f0a1b2c3d4e}"))));
}

void tst_ReplicContext::replicaRequestsPassThrough()
{
    QFETCH(QVariant, category);
    PluginBench robot;
    // Answers are keyed by the Sorry kind and by the "WELCOME" step; any other key gets no
    // replica, as the "NONE" request shows.
    robot.answers.setReplica(Replica::Sorry, replica(QStringLiteral("Sorry")));
    robot.answers.setAppReplica(QStringLiteral("WELCOME"), replica(QStringLiteral("Welcome")));
    ReplicContext context(robot.plugin.get());
    FaceInfo face;
    face.setId(77);

    const ReplicaPtr sorry = context.getReplic(Replica::Sorry, category, true, false, face);
    QVERIFY(sorry);
    QCOMPARE(sorry->text(), QStringLiteral("Sorry"));
    // The arguments of the last "replica" call, in the order getReplic received them: kind,
    // category, the two flags, the face.
    const QVariantList asked = robot.answers.calls().last("replica");
    QCOMPARE(asked.value(0).toInt(), int(Replica::Sorry));
    QVERIFY(sameCategory(asked.value(1), category));
    QCOMPARE(asked.value(2).toBool(), true);
    QCOMPARE(asked.value(3).toBool(), false);
    QCOMPARE(asked.value(4).value<FaceInfo>().id(), qint64(77));

    const ReplicaPtr welcome
        = context.getAppReplic(QStringLiteral("WELCOME"), category, false, true, face);
    QVERIFY(welcome);
    QCOMPARE(welcome->text(), QStringLiteral("Welcome"));
    const QVariantList step = robot.answers.calls().last("appReplica");
    QCOMPARE(step.value(0).toString(), QStringLiteral("WELCOME"));
    QVERIFY(sameCategory(step.value(1), category));
    // The two flags arrive in the order given, false then true.
    QCOMPARE(step.mid(2, 2), QVariantList({false, true}));
    // An unknown step gives a null pointer, yet it is still logged below.
    QVERIFY(!context.getAppReplic(QStringLiteral("NONE"), category, false, true, face));

    QCOMPARE(m_log->texts(),
        QStringList({"ReplicContext getReplic 27", "ReplicContext getAppReplic \"WELCOME\"",
            "ReplicContext getAppReplic \"NONE\""}));
}

void tst_ReplicContext::replicaRequestsWithNothingConnectedGiveNull()
{
    PluginBench robot;
    // Cuts every connection from the plugin to the answers object, so nothing replies to the
    // requests the plugin sends.
    QObject::disconnect(robot.plugin.get(), nullptr, &robot.answers, nullptr);
    ReplicContext context(robot.plugin.get());
    QVERIFY(!context.getAppReplic(QStringLiteral("WELCOME"), QString(), true, true, FaceInfo()));
    QVERIFY(!context.getReplic(Replica::Promo, QString(), true, true, FaceInfo()));
    // An unanswered request is not treated as a fault: it gives null without a warning.
    QVERIFY(m_log->warnings().isEmpty());
}

void tst_ReplicContext::withoutReplacerValuesWaitForOne()
{
    // The false argument gives a bench whose plugin offers no macros replacer, as the warnings
    // below show.
    PluginBench robot(false);
    ReplicContext context(robot.plugin.get());
    context.putMacrosValue(QStringLiteral("b"), QStringLiteral("2"));
    context.putMacrosValue(QStringLiteral("a"), QStringLiteral("1"));
    context.clear();
    // Three warnings: one for each put and one for the clear.
    QCOMPARE(m_log->warnings().size(), 3);
    for (const QString &warning : m_log->warnings())
        QVERIFY2(warning.contains("no macros replacer"), qPrintable(warning));

    // The names were kept: the first clear that reaches a replacer removes them.
    robot.manager->installMacrosReplacer(robot.macros);
    context.clear();
    // Both names kept from the puts are removed in name order, a before b.
    QCOMPARE(robot.replacerCalls(), QStringList({"removeMacrosValue a", "removeMacrosValue b"}));
    context.clear();
    // Once a clear has reached a replacer the names are forgotten, so a third clear adds no
    // removals.
    QCOMPARE(robot.macros->calls().count("removeMacrosValue"), 2);
}

void tst_ReplicContext::destroyedPluginUntilAnotherIsGiven()
{
    PluginBench first;
    first.answers.setReplica(Replica::Promo, replica(QStringLiteral("Promo")));
    ReplicContext context(first.plugin.get());
    context.putMacrosValue(QStringLiteral("kept"), QStringLiteral("1"));
    // Destroying the plugin leaves the context with a null plugin; it does not crash on a dangling
    // pointer.
    first.plugin.reset();
    QVERIFY(!context.plugin());

    // A put without a plugin still remembers the name for a later clear.
    context.putMacrosValue(QStringLiteral("stored"), QStringLiteral("2"));
    context.clear();
    QVERIFY(!context.getReplic(Replica::Promo, QString(), true, true, FaceInfo()));
    QVERIFY(!context.getAppReplic(QStringLiteral("STEP"), QString(), true, true, FaceInfo()));
    // Four warnings: the put, the clear and the two replica requests.
    QCOMPARE(m_log->warnings().size(), 4);
    QCOMPARE(first.answers.calls().count("replica"), 0);

    PluginBench second;
    // Attaches the second bench's plugin; the names kept so far go with the context.
    context.setPlugin(second.plugin.get());
    QCOMPARE(context.plugin(), second.plugin.get());
    context.clear();
    // Both names are removed through the second replacer, "kept" included, although it was put
    // through the first one.
    QCOMPARE(second.replacerCalls(),
        QStringList({"removeMacrosValue kept", "removeMacrosValue stored"}));
    QCOMPARE(first.replacerCalls(), QStringList({"putMacrosValue kept 1"}));
}

QTEST_GUILESS_MAIN(tst_ReplicContext)

#include "tst_repliccontext.moc"
